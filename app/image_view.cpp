#include "app/image_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace zemblox {
namespace {

// The header strip's blue: the line reads as part of the game's own frame.
const QColor kStripGround(0, 8, 56);
constexpr int kStripPadding = 3;

}  // namespace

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

void TImage::setStripText(const QString& text) {
  if (text == stripText_) return;
  stripText_ = text;
  repaint(stripRect());
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!picture_) {
    painter.fillRect(event->rect(), Qt::white);
  } else {
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), *picture_, r);
  }
  if (stripText_.isEmpty() || !event->rect().intersects(stripRect())) return;
  const QRect strip = stripRect();
  painter.fillRect(strip, kStripGround);
  painter.setPen(Qt::white);
  const QRect line = strip.adjusted(kStripPadding, 0, -kStripPadding, 0);
  // Never a second line: a text too long for the strip loses its end, not the picture above.
  painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(stripText_, Qt::ElideRight, line.width()));
}

}  // namespace zemblox
