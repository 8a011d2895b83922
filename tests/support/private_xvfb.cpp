/*
 * Runs Xvfb as a child process, learns the display it picked from the number it writes to standard
 * output through -displayfd 1, and builds child environments pointed at that display. Start has to
 * succeed before display() and Environment() are useful. Stop and the destructor both end the
 * server through StopProcess, which asks it to terminate and kills it after five seconds.
 */
#include "tests/support/private_xvfb.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace zemblox::test {

bool PrivateXvfb::Available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

bool PrivateXvfb::Start(const QStringList& extraArgs) {
  server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_.start(QStringLiteral("Xvfb"),
                QStringList{"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"} + extraArgs);
  if (!server_.waitForStarted(10000)) return false;
  QElapsedTimer clock;
  clock.start();
  QByteArray out;
  // Collects output until a newline arrives, 15 s pass since the start, or the server stops
  // running. A server that exits early leaves no number, and Start then fails.
  while (!out.contains('\n')) {
    const qint64 left = 15000 - clock.elapsed();
    if (left <= 0 || server_.state() != QProcess::Running) break;
    if (server_.waitForReadyRead(static_cast<int>(left))) out += server_.readAllStandardOutput();
  }
  const QByteArray number = out.left(out.indexOf('\n')).trimmed();
  if (number.isEmpty()) {
    Stop();
    return false;
  }
  display_ = QStringLiteral(":") + QString::fromLatin1(number);
  return true;
}

void PrivateXvfb::Stop() { StopProcess(server_); }

QProcessEnvironment PrivateXvfb::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

void PrivateXvfb::StopProcess(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

}  // namespace zemblox::test
