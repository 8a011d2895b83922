// A private X server for the tests that need a real one: Xvfb on a display it picks itself
// (-displayfd), so that parallel tests never meet; ended by its process id when this goes.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zemblox::test {

class PrivateXvfb {
 public:
  PrivateXvfb() = default;
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  ~PrivateXvfb() { Stop(); }

  // True when Xvfb is installed at all.
  static bool Available();

  // Starts the server with a 640 x 480 screen and the given extra options, and waits (up to
  // 15 s) for it to name its display.
  bool Start(const QStringList& extraArgs = {});
  void Stop();

  // ":N", once started.
  const QString& display() const { return display_; }
  // This process's environment, pointed at the server, with Qt on its X11 backend.
  QProcessEnvironment Environment() const;

  // Ends a child of a test by its id: politely first, then for sure.
  static void StopProcess(QProcess& p);

 private:
  QProcess server_;
  QString display_;
};

}  // namespace zemblox::test
