#include "app/image_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace zemblox {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // We paint every pixel ourselves: no background fill, no compositing with the parent.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TImage::setPicture(const QImage* picture) {
  picture_ = picture;
  update();
}

void TImage::Present(const QRegion& changed) {
  // repaint() paints synchronously: the frame is on screen before the next timer or key event.
  const QRegion visible = changed.intersected(rect());
  if (!visible.isEmpty()) repaint(visible);
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!picture_) {
    painter.fillRect(event->rect(), Qt::white);
    return;
  }
  for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), *picture_, r);
}

}  // namespace zemblox
