// The program: one application, one window.
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "app/error_trap.h"
#include "app/main.h"
#include "controls/oko.h"

int main(int argc, char** argv) {
  zemblox::GameApplication app(argc, argv);
  // The application name is what the desktop calls the running game (WM_CLASS). The display
  // name stays unset: Qt would append it to every window caption.
  QCoreApplication::setApplicationName(QStringLiteral("Zemblox v.1.2."));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/MAINICON.png")));

  zemblox::TForm1 Form1;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    Form1.move(desk.center() - QPoint(Form1.width() / 2, Form1.height() / 2));
  }
  // The key capture dialog exists from the start, hidden until a key button asks for it.
  zemblox::fOko = new zemblox::TfOko(&Form1);

  Form1.show();
  Form1.activateWindow();
  return app.exec();
}
