#include "image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace zemblox {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // We paint every pixel ourselves: no background fill, no compositing with the parent.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TImage::setPicture(const QImage* picture) {
  picture_ = picture;
  if (picture_) {
    shown_ = QImage(picture_->size(), QImage::Format_RGB32);
    shown_.fill(Qt::white);  // what the control paints before it has a picture
  }
  update();
}

QRegion TImage::Differences(const QImage& picture, const QImage& shown, const QRect& area) {
  const QRect r = area.intersected(picture.rect()).intersected(shown.rect());
  QRegion region;
  if (r.isEmpty() || picture.format() != QImage::Format_RGB32 || shown.format() != QImage::Format_RGB32) {
    return r;
  }
  // A battle tick changes a handful of tiles: compare cell by cell, and hand on each row of
  // cells as runs of differing cells, which QRegion then merges with the rows above.
  for (int y0 = r.top(); y0 <= r.bottom(); y0 += kCell) {
    const int y1 = std::min(y0 + kCell, r.bottom() + 1);
    int runStart = -1;
    for (int x0 = r.left(); x0 <= r.right(); x0 += kCell) {
      const int x1 = std::min(x0 + kCell, r.right() + 1);
      const size_t bytes = size_t(x1 - x0) * 4;
      bool differs = false;
      for (int y = y0; y < y1 && !differs; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(picture.constScanLine(y)) + x0;
        const auto* b = reinterpret_cast<const uint32_t*>(shown.constScanLine(y)) + x0;
        differs = std::memcmp(a, b, bytes) != 0;
      }
      if (differs && runStart < 0) runStart = x0;
      if (!differs && runStart >= 0) {
        region += QRect(runStart, y0, x0 - runStart, y1 - y0);
        runStart = -1;
      }
    }
    if (runStart >= 0) region += QRect(runStart, y0, r.right() + 1 - runStart, y1 - y0);
  }
  return region;
}

void TImage::Present(const QRegion& changed) {
  if (!picture_) {
    repaint(changed.intersected(rect()));
    return;
  }
  QRegion differs;
  for (const QRect& r : changed.intersected(rect())) differs += Differences(*picture_, shown_, r);
  // repaint() paints synchronously: the frame is on screen before the next timer or key event.
  if (!differs.isEmpty()) repaint(differs);
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!picture_) {
    painter.fillRect(event->rect(), Qt::white);
    return;
  }
  // Whatever is painted, for whatever reason (an exposure, a present), is what is on screen.
  for (const QRect& r : event->region()) {
    painter.drawImage(r.topLeft(), *picture_, r);
    const QRect c = r.intersected(shown_.rect());
    for (int y = c.top(); y <= c.bottom(); ++y) {
      std::memcpy(reinterpret_cast<uint32_t*>(shown_.scanLine(y)) + c.left(),
                  reinterpret_cast<const uint32_t*>(picture_->constScanLine(y)) + c.left(),
                  size_t(c.width()) * 4);
    }
  }
}

}  // namespace zemblox
