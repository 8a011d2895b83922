// Image1: the picture control that fills the main window and shows the window image.
#pragma once

#include <QImage>
#include <QWidget>

namespace zemblox {

class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent);

  // The picture shown; it belongs to whoever draws into it and must outlive this control.
  void setPicture(const QImage* picture);

  // Puts the given part of the picture on screen before returning.
  void Present(const QRect& changed);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* picture_ = nullptr;
};

}  // namespace zemblox
