// The game's last line of defence: an exception that escapes an event handler is shown to
// the player in a message box, and the game carries on with the next event.
#pragma once

#include <QApplication>
#include <QString>

namespace zemblox {

// The text shown for an escaped error: its message, plus a full stop when the last character
// sorts above "." (so "Disk full" gets one, "Done." and "Stop!" do not, an empty text stays empty).
QString ErrorBoxText(const QString& message);

class GameApplication : public QApplication {
 public:
  GameApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the error box: error icon, one OK button, the application title as caption.
  static void ShowError(const QString& message);
};

}  // namespace zemblox
