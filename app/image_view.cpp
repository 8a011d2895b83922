#include "app/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace zemblox {
namespace {

// The header strip's blue: the line reads as part of the game's own frame.
const QColor kStripGround(0, 8, 56);
constexpr int kStripPadding = 3;

}  // namespace

void ScaleNearest(const QImage& source, QRect rect, QImage& target, int factor) {
  rect &= source.rect();
  rect &= QRect(0, 0, target.width() / factor, target.height() / factor);
  if (rect.isEmpty() || factor < 1) return;
  const size_t rowBytes = size_t(rect.width()) * size_t(factor) * sizeof(QRgb);
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + rect.left();
    auto* first = reinterpret_cast<QRgb*>(target.scanLine(y * factor)) + rect.left() * factor;
    QRgb* out = first;
    for (int x = 0; x < rect.width(); ++x)
      for (int i = 0; i < factor; ++i) *out++ = in[x];
    // The other rows of the block are the same bytes.
    for (int i = 1; i < factor; ++i)
      std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(y * factor + i)) + rect.left() * factor, first,
                  rowBytes);
  }
}

QList<QRect> ChangedCells(const QImage& source, const QRect& rect, const QImage& scaled, int factor) {
  QList<QRect> cells;
  if (rect.isEmpty() || factor < 1 || scaled.width() < source.width() * factor ||
      scaled.height() < source.height() * factor)
    return cells;
  constexpr int kCell = 16;
  for (int top = rect.top() / kCell * kCell; top <= rect.bottom(); top += kCell) {
    for (int left = rect.left() / kCell * kCell; left <= rect.right(); left += kCell) {
      const QRect cell = QRect(left, top, kCell, kCell) & rect;
      bool differs = false;
      for (int y = cell.top(); y <= cell.bottom() && !differs; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* out = reinterpret_cast<const QRgb*>(scaled.constScanLine(y * factor));
        for (int x = cell.left(); x <= cell.right(); ++x)
          if (in[x] != out[x * factor]) {
            differs = true;
            break;
          }
      }
      if (!differs) continue;
      // Neighbours in a row travel as one rectangle.
      if (!cells.isEmpty() && cells.back().top() == cell.top() && cells.back().height() == cell.height() &&
          cells.back().right() + 1 == cell.left())
        cells.back().setRight(cell.right());
      else
        cells.append(cell);
    }
  }
  return cells;
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // We paint every pixel ourselves: no background fill, no compositing with the parent.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TImage::setPicture(const QImage* picture) {
  picture_ = picture;
  scaled_ = QImage();
  Refit();
  update();
}

PictureFit TImage::fit() const { return fit_; }

qreal TImage::pictureScale() const { return fit_.factor / dpr_; }

QRectF TImage::pictureRect() const {
  return QRectF(fit_.x / dpr_, fit_.y / dpr_, kPictureWidth * pictureScale(),
                kPictureHeight * pictureScale());
}

void TImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refit();
}

void TImage::Refit() {
  const qreal dpr = devicePixelRatioF();
  const PictureFit fit =
      FitPicture(int(std::floor(width() * dpr + 1e-6)), int(std::floor(height() * dpr + 1e-6)));
  const bool same = fit == fit_ && dpr == dpr_;
  fit_ = fit;
  dpr_ = dpr;
  if (Direct()) {
    scaled_ = QImage();
    return;
  }
  if (same && !scaled_.isNull()) return;
  scaled_ = QImage(kPictureWidth * fit_.factor, kPictureHeight * fit_.factor, QImage::Format_RGB32);
  scaled_.setDevicePixelRatio(dpr_);
  if (picture_ && picture_->format() == QImage::Format_RGB32)
    ScaleNearest(*picture_, picture_->rect(), scaled_, fit_.factor);
  else
    scaled_.fill(Qt::white);
}

void TImage::Present(const QRegion& changed) {
  QRegion onWidget;
  if (Direct()) {
    onWidget = changed.translated(fit_.x, fit_.y);
  } else if (picture_ && !scaled_.isNull()) {
    // Scaled, every changed pixel costs factor² on its way to the display: only the cells
    // whose pixels differ from what the scaled picture holds are scaled and sent.
    for (const QRect& r : changed) {
      for (const QRect& cell : ChangedCells(*picture_, r & picture_->rect(), scaled_, fit_.factor)) {
        ScaleNearest(*picture_, cell, scaled_, fit_.factor);
        const QRectF device(fit_.x + cell.x() * fit_.factor, fit_.y + cell.y() * fit_.factor,
                            cell.width() * fit_.factor, cell.height() * fit_.factor);
        QRect logical = QRectF(device.topLeft() / dpr_, device.size() / dpr_).toAlignedRect();
        // Device pixels that straddle two of our units are repainted whole from either side.
        if (dpr_ != std::floor(dpr_)) logical.adjust(-1, -1, 1, 1);
        onWidget += logical;
      }
    }
  }
  // repaint() paints synchronously: the frame is on screen before the next timer or key event.
  const QRegion visible = onWidget.intersected(rect());
  if (!visible.isEmpty()) repaint(visible);
}

QRect TImage::stripRect() const {
  const QRectF picture = pictureRect();
  const qreal s = pictureScale();
  return QRectF(picture.x(), picture.y() + (kPictureHeight - kStripHeight) * s, picture.width(), kStripHeight * s)
      .toAlignedRect();
}

void TImage::setStripText(const QString& text) {
  if (text == stripText_) return;
  stripText_ = text;
  repaint(stripRect());
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (devicePixelRatioF() != dpr_) Refit();  // moved to a screen of another scale
  const QRectF target = pictureRect();
  for (const QRect& r : event->region()) {
    painter.setClipRect(r);
    if (!target.contains(QRectF(r))) painter.fillRect(r, Qt::black);
    if (!picture_) {
      painter.fillRect(target.intersected(QRectF(r)), Qt::white);
    } else if (Direct()) {
      const QRect inPicture = r.translated(-fit_.x, -fit_.y) & picture_->rect();
      painter.drawImage(inPicture.topLeft() + QPoint(fit_.x, fit_.y), *picture_, inPicture);
    } else {
      // The scaled picture carries our device pixel ratio, so it lands one to one on the
      // device pixels: no smoothing, no uneven blocks.
      painter.drawImage(target, scaled_);
    }
  }
  if (stripText_.isEmpty() || !event->rect().intersects(stripRect())) return;
  const QRect strip = stripRect();
  painter.setClipRect(strip);
  painter.fillRect(strip, kStripGround);
  painter.setPen(Qt::white);
  const QRect line = strip.adjusted(kStripPadding, 0, -kStripPadding, 0);
  // Never a second line: a text too long for the strip loses its end, not the picture above.
  painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(stripText_, Qt::ElideRight, line.width()));
}

}  // namespace zemblox
