#include "PictureBox.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace quorvals {
namespace {

// Assistive technology sees the box as an image, not as an empty pane.
QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object) {
    if (auto* box = qobject_cast<PictureBox*>(object))
        return new QAccessibleWidget(box, QAccessible::Graphic);
    return nullptr;
}

} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    (void)installed;
}

void PictureBox::setPicture(QImage picture) {
    FPicture = std::move(picture);
    update();
}

void PictureBox::paintEvent(QPaintEvent* /*event*/) {
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

} // namespace quorvals
