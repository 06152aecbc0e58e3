#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The strip along the bottom of the portal area while a portal page loads: a picture, the text
// "Memuat Halaman" and dots that move on every 500 ms, visible or not.
class LoadingStrip : public QFrame {
    Q_OBJECT
public:
    explicit LoadingStrip(QWidget* parent = nullptr);

    // The phase of the dots (the timer's Tag).
    int timerTag() const { return tag_; }

    void TimerLoadingTimer();

private:
    // Object names Image1, Label1, labelLoading and TimerLoading.
    QLabel* picture_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* labelLoading = nullptr;
    QTimer* TimerLoading = nullptr;
    int tag_ = 0;
};
