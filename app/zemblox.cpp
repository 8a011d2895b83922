// The program: one generator, one application, one window.
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "error_trap.h"
#include "main.h"
#include "oko.h"
#include "random.h"
#include "update_request.h"

int main(int argc, char** argv) {
  zemblox::SeedRandom();
  // The update check comes at the first activation; its helper loads meanwhile.
  zemblox::StartUpdateFetcher();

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
