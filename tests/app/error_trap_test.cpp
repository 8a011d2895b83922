#include "app/error_trap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <stdexcept>

namespace zemblox {
namespace {

TEST(ErrorBoxText, AppendsAFullStopOnlyAfterCharactersAboveTheDot) {
  struct Case {
    QString in, out;
  } cases[] = {
      {"Disk full", "Disk full."},
      {"Unable to write to /x/data/klava.ini", "Unable to write to /x/data/klava.ini."},
      {"Already a sentence.", "Already a sentence."},
      {"Stop!", "Stop!"},     // '!' sorts below '.'
      {"Code -", "Code -"},   // '-' sorts below '.'
      {"Path /", "Path /."},  // '/' sorts just above '.'
      {"Ends in 7", "Ends in 7."},
      {"", ""},
      {QString::fromUtf8("Ошибка"), QString::fromUtf8("Ошибка.")},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.in), c.out) << c.in.toStdString();
}

// An exception thrown by a timer handler is caught where the event is delivered, shown in a
// critical box captioned with the application title, and the event loop keeps running.
TEST(GameApplicationTrap, ShowsTheEscapedErrorAndCarriesOn) {
  QCoreApplication::setApplicationName(QStringLiteral("Zemblox v.1.2."));
  // In the game the main window stays open; here the box is the only window there is.
  QApplication::setQuitOnLastWindowClosed(false);
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons().size();
    box->accept();
  });

  struct Thrower : QObject {
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) throw std::runtime_error("Unable to write to /tmp/data/klava.ini");
      return QObject::event(e);
    }
  } thrower;
  // Posted, so that it travels through the running event loop like any timer or key event.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  // And the loop goes on: a timer due after the error still fires.
  bool later = false;
  QTimer::singleShot(100, [&] { later = true; });
  QTimer::singleShot(400, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_EQ(caption, QStringLiteral("Zemblox v.1.2."));
  EXPECT_EQ(text, QStringLiteral("Unable to write to /tmp/data/klava.ini."));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(later);
}

}  // namespace
}  // namespace zemblox

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  zemblox::GameApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
