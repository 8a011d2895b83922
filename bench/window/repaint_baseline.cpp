// Baseline for the CPU figure of a running battle: the plainest Qt window that repaints a
// 304 x 364 picture in full every 30 ms. The game should cost less than this.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {
class Baseline : public QWidget {
 public:
  Baseline() : picture_(304, 364, QImage::Format_RGB32) {
    setWindowTitle(QStringLiteral("repaint baseline"));
    setFixedSize(304, 364);
    picture_.fill(Qt::darkCyan);
    connect(&timer_, &QTimer::timeout, this, [this] {
      picture_.setPixel(frame_++ % 304, 100, 0xFFFFFF);  // something changes every frame
      repaint();
    });
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
  QTimer timer_;
  int frame_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Baseline window;
  window.show();
  return app.exec();
}
