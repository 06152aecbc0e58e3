#pragma once

#include <QLabel>

// A one-line label that shortens its text with "…" to the width it is given and shows the whole
// text as its tooltip, so a long text (a book title from the service) can never widen its window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShown();

    QString full_;
};
