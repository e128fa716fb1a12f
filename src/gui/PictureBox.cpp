#include "PictureBox.h"

#include <QPainter>

namespace quorvals {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(QImage picture) {
    FPicture = std::move(picture);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

} // namespace quorvals
