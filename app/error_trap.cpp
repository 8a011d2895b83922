#include "app/error_trap.h"

#include <QMessageBox>
#include <exception>

namespace zemblox {

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

GameApplication::GameApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GameApplication::notify(QObject* receiver, QEvent* event) {
  // Qt does not let exceptions travel through its event loop, so every delivery is guarded
  // here: the handler's remaining steps are skipped, the player is told, the game goes on.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
  return false;
}

void GameApplication::ShowError(const QString& message) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), ErrorBoxText(message),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace zemblox
