#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

// A 24 x 24 picture button of the tool bars. It remembers which toolbar picture it shows, and
// reports the mouse entering and leaving so the owner can swap hover pictures.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    // Shows a copy of the named toolbar picture ("select1", ...).
    void setPicture(const QString& name);
    QString picture() const { return picture_; }

    QSize sizeHint() const override { return {24, 24}; }

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString picture_;
    QPixmap pixmap_;
};
