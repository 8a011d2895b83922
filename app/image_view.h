// Image1: the picture control that fills the main window and shows the window image.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace zemblox {

class TImage : public QWidget {
 public:
  // The picture's bottom rows, which a battle never draws into.
  static constexpr int kStripHeight = 30;

  explicit TImage(QWidget* parent);

  // The picture shown; it belongs to whoever draws into it and must outlive this control.
  void setPicture(const QImage* picture);

  // Puts the given part of the picture on screen before returning. The drawing hands over
  // only what really changed, so only that travels to the display.
  void Present(const QRegion& changed);

  // One line shown over the bottom strip, on screen only: the picture keeps its own pixels
  // there. Empty: the picture shows through.
  void setStripText(const QString& text);
  const QString& stripText() const { return stripText_; }
  QRect stripRect() const { return QRect(0, height() - kStripHeight, width(), kStripHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* picture_ = nullptr;
  QString stripText_;
};

}  // namespace zemblox
