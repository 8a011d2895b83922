// Image1: the picture control that fills the main window and shows the window image, each
// picture pixel as a whole block of device pixels, centred, with black round it.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include "app/zoom_rules.h"

namespace zemblox {

// Copies rect of source into target with every pixel made a factor x factor block: source
// pixel (x, y) fills target pixels (factor*x .. factor*x + factor - 1, same for y). Both RGB32;
// rect is clipped to the source.
void ScaleNearest(const QImage& source, QRect rect, QImage& target, int factor);

// The parts of rect, in cells of 16 x 16 picture pixels, where source differs from what scaled
// (source at factor, as ScaleNearest makes it) holds; neighbouring cells of a row joined.
QList<QRect> ChangedCells(const QImage& source, const QRect& rect, const QImage& scaled, int factor);

class TImage : public QWidget {
 public:
  // The picture's bottom rows, which a battle never draws into.
  static constexpr int kStripHeight = 30;

  explicit TImage(QWidget* parent);

  // The picture shown; it belongs to whoever draws into it and must outlive this control.
  void setPicture(const QImage* picture);

  // Puts the given part of the picture on screen before returning; only that part, scaled,
  // travels to the display.
  void Present(const QRegion& changed);

  // Where the picture lies now, in device pixels, and the same in this control's own units.
  PictureFit fit() const;
  QRectF pictureRect() const;
  // This control's units per picture pixel.
  qreal pictureScale() const;

  // Picks the factor for the present size and device pixel ratio, and scales the whole
  // picture again when either changed. Also done on every resize.
  void Refit();

  // One line shown over the bottom strip, on screen only: the picture keeps its own pixels
  // there. Empty: the picture shows through.
  void setStripText(const QString& text);
  const QString& stripText() const { return stripText_; }
  // The picture's bottom strip where it lies on this control.
  QRect stripRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Direct() const { return fit_.factor == 1 && dpr_ == 1.0; }

  const QImage* picture_ = nullptr;
  PictureFit fit_;
  qreal dpr_ = 1.0;
  // The picture at fit_.factor, kept up to date by Present. Not used at one device pixel per
  // picture pixel, where the picture itself is drawn.
  QImage scaled_;
  QString stripText_;
};

}  // namespace zemblox
