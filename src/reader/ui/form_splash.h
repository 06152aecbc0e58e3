#pragma once

#include <QWidget>

class QLabel;

// Borderless, maximised, white: the logo in the middle and "BETA" at the bottom right.
class FormSplash : public QWidget {
    Q_OBJECT
public:
    explicit FormSplash(QWidget* parent = nullptr);

    // Shows it and paints it at once, before the event loop runs.
    void showNow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* logo_;
    QLabel* beta_;
};
