// Image1: the picture control that fills the main window and shows the window image.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace zemblox {

class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent);

  // The picture shown; it belongs to whoever draws into it and must outlive this control.
  void setPicture(const QImage* picture);
  const QImage* picture() const { return picture_; }

  // Puts the given part of the picture on screen before returning. Only the pixels that
  // differ from what the window already shows travel to the display.
  void Present(const QRegion& changed);

  // A copy of every pixel this control has put on screen so far (white where it has put
  // nothing yet).
  const QImage& shown() const { return shown_; }

  // The parts of area where picture and shown differ, in whole cells of kCell x kCell pixels.
  static QRegion Differences(const QImage& picture, const QImage& shown, const QRect& area);
  static constexpr int kCell = 16;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* picture_ = nullptr;
  QImage shown_;
};

}  // namespace zemblox
