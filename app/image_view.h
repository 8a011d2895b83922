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

  // Puts the given part of the picture on screen before returning. The drawing hands over
  // only what really changed, so only that travels to the display.
  void Present(const QRegion& changed);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* picture_ = nullptr;
};

}  // namespace zemblox
