#pragma once

#include <QImage>
#include <QWidget>

namespace quorvals {

// Draws its picture at natural size from the top-left corner, clipped to the box. Where the
// picture does not reach, the window's background shows through.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};

} // namespace quorvals
