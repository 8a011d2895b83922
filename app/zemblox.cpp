// The program: one application, one window.
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/error_trap.h"
#include "app/main.h"
#include "app/net_screens.h"
#include "app/qt_translations.h"
#include "app/replay_commands.h"
#include "app/window_zoom.h"
#include "controls/oko.h"
#include "desktop/game_settings.h"
#include "render/pictures.h"
#include "update/update_request.h"
#include "zemblox_version.h"

int main(int argc, char** argv) {
  // Read before the application exists: --help and --version need no display.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const zemblox::CommandLine line = zemblox::ParseCommandLine(args);
  if (line.action == zemblox::CommandLine::Action::ListReplays)
    return zemblox::ListReplaysCommand(stdout, stderr);
  if (line.action == zemblox::CommandLine::Action::CheckReplay)
    return zemblox::CheckReplayCommand(line.replayFile, stdout, stderr);
  if (line.action != zemblox::CommandLine::Action::Play) {
    const zemblox::CommandLineExit exit = zemblox::Respond(line);
    std::fputs(exit.out.c_str(), stdout);
    std::fputs(exit.err.c_str(), stderr);
    return exit.status;
  }
  // The update check comes at the first activation; its helper loads meanwhile.
  zemblox::StartUpdateFetcher();

  // The picture goes to an X server in the small rectangles that changed, every battle tick. Qt's
  // shared-memory path has to wait for the server to finish each copy before the next frame may
  // be painted, a round trip a tick; sent through the socket, rectangles this small cost the
  // game and the server less. Whoever sets the variable themselves has the last word.
  if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  zemblox::GameApplication app(argc, argv);
  // The application name is what the desktop calls the running game (WM_CLASS). The display
  // name stays unset: Qt would append it to every window caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(zemblox::kApplicationTitle));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(zemblox::kVersion));
  // Ties the window to the installed desktop entry: its icon and name in task bars, and the
  // Wayland app id.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(zemblox::kAppId));
  QGuiApplication::setWindowIcon(
      QIcon(QPixmap::fromImage(zemblox::ReadImageAs(QStringLiteral(":/assets/MAINICON.png"), "png"))));
  zemblox::InstallQtTranslations(QLocale::system());

  zemblox::TForm1 Form1(nullptr, {}, QString::fromStdString(line.replayFile));
  // The zoom asked for on the command line holds for this run; the one picked with the keys is
  // remembered. One too large for this screen becomes the largest that fits.
  zemblox::WindowZoom& zoom = Form1.zoom();
  const int wanted = line.zoom.value_or(std::max(1, zemblox::RememberedZoom()));
  if (line.zoom && wanted > zoom.Largest())
    std::fprintf(stderr, "zemblox: zoom %d does not fit on this screen; using %d\n", wanted, zoom.Largest());
  zoom.SetZoom(wanted);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    Form1.move(desk.center() - QPoint(Form1.width() / 2, Form1.height() / 2));
  }
  // The computer asked for on the command line plays in this run only; otherwise the one last
  // confirmed on the setup panel.
  Form1.SetComputer(line.computer.value_or(
      zemblox::ComputerChoiceIn(zemblox::GameSettings::Load(zemblox::SettingsFilePath()))));
  // The key capture dialog exists from the start, hidden until a key button asks for it.
  zemblox::fOko = new zemblox::TfOko(&Form1);
  zoom.AddDialog(zemblox::fOko);
  if (line.fullscreen) zoom.SetFullScreen(true);

  auto* net = new zemblox::NetScreens(Form1);
  if (line.network == zemblox::CommandLine::Network::Host) net->HostAtStartUp(line.hostPort);
  if (line.network == zemblox::CommandLine::Network::Join)
    net->JoinAtStartUp(*zemblox::net::ParseEndpoint(line.joinAddress));

  Form1.show();
  Form1.activateWindow();
  // The request to map the window has gone out with show(): what the menu needs is read while
  // the display puts the window up.
  Form1.PrepareWhileMapping();
  return app.exec();
}
