// Real key presses on a real X server: our own Xvfb, the key probe window and xdotool.
// Every wait has a deadline; the servers and probes we start are ended by their ids.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <optional>

#include "tests/support/private_xvfb.h"

namespace {

QString Tool(const char* name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

// A child process whose standard output is read line by line against deadlines.
class Child {
 public:
  ~Child() { Stop(); }
  bool Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
    return process_.waitForStarted(10000);
  }
  // The next line, or nothing once the deadline has passed.
  std::optional<QString> NextLine(const QElapsedTimer& clock, qint64 deadlineMs) {
    for (;;) {
      const qsizetype nl = buffer_.indexOf('\n');
      if (nl >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(nl));
        buffer_.remove(0, nl + 1);
        return line;
      }
      const qint64 left = deadlineMs - clock.elapsed();
      if (left <= 0) return std::nullopt;
      if (process_.waitForReadyRead(static_cast<int>(left))) buffer_ += process_.readAllStandardOutput();
      else if (process_.state() != QProcess::Running) return std::nullopt;
    }
  }
  // Lines up to and including the first that matches, within timeoutMs; empty if none did.
  QStringList Until(const QRegularExpression& match, qint64 timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    while (auto line = NextLine(clock, timeoutMs)) {
      lines << *line;
      if (match.match(*line).hasMatch()) return lines;
    }
    ADD_FAILURE() << "no line matching " << match.pattern().toStdString() << " in time; saw:\n"
                  << lines.join('\n').toStdString();
    return {};
  }
  QByteArray ReadOnce() { return process_.readAllStandardOutput(); }
  QProcess& process() { return process_; }
  void Stop() { zemblox::test::PrivateXvfb::StopProcess(process_); }

 private:
  QProcess process_;
  QByteArray buffer_;
};

class X11KeysTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!zemblox::test::PrivateXvfb::Available() || Tool("xdotool").isEmpty() || Tool("setxkbmap").isEmpty()) {
      missing_ = "Xvfb, xdotool or setxkbmap is not installed";
      return;
    }
    server_ = std::make_unique<zemblox::test::PrivateXvfb>();
    // Auto-repeat as fast as a keen player's keyboard.
    ASSERT_TRUE(server_->Start({"-ardelay", "250", "-arinterval", "30"})) << "Xvfb did not report its display";
    env_ = server_->Environment();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!missing_.isEmpty()) GTEST_SKIP() << missing_.toStdString();
  }

  static void Xdo(const QStringList& args) { Run(Tool("xdotool"), args); }
  static void Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(10000)) << program.toStdString() << " hung";
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString()
                               << ": " << p.readAllStandardError().toStdString();
  }

  // Starts the probe and waits until its window has the keyboard.
  static void StartProbe(Child& probe, const QStringList& args) {
    ASSERT_TRUE(probe.Start(QStringLiteral(ZEMBLOX_KEY_PROBE), args, env_));
    ASSERT_FALSE(probe.Until(QRegularExpression("^ready")).isEmpty());
  }

  // What the filter handed on between a key combination and the F5 sent after it as an end marker.
  static QStringList Press(Child& probe, const QString& combo) {
    Xdo({"key", combo});
    Xdo({"key", "F5"});
    return probe.Until(QRegularExpression("^up vk=116$"));
  }

  static QStringList Matching(const QStringList& lines, const QString& pattern) {
    return lines.filter(QRegularExpression(pattern));
  }

  static inline QString missing_;
  static inline std::unique_ptr<zemblox::test::PrivateXvfb> server_;
  static inline QProcessEnvironment env_;
};

TEST_F(X11KeysTest, AKeyHeldForThreeSecondsIsOnePressAndOneRelease) {
  Child probe;
  StartProbe(probe, {"keys"});
  Xdo({"keydown", "t"});
  // The hold itself: collect what arrives for three seconds.
  QStringList lines;
  QElapsedTimer clock;
  clock.start();
  while (auto line = probe.NextLine(clock, 3000)) lines << *line;
  Xdo({"keyup", "t"});
  Xdo({"key", "F5"});
  lines << probe.Until(QRegularExpression("^up vk=116$"));

  const QStringList rawReleases = Matching(lines, "^raw release scan=28 ");
  const QStringList unflagged = Matching(rawReleases, "auto=0$");
  const QStringList repeats = Matching(lines, "^down vk=84 repeat=1$");
  EXPECT_EQ(Matching(lines, "^down vk=84 repeat=0$").size(), 1);
  EXPECT_EQ(Matching(lines, "^up vk=84$").size(), 1);
  EXPECT_GT(repeats.size(), 20) << "the server's auto-repeat did not run";
  // The filter had real work: X11 sent a release for every repeat.
  EXPECT_EQ(rawReleases.size(), repeats.size() + 1);
  const qsizetype up = lines.indexOf("up vk=84");
  EXPECT_GT(up, lines.lastIndexOf("down vk=84 repeat=1"));
  EXPECT_LT(up, lines.indexOf("down vk=116 repeat=0"));

  qint64 longestGap = 0;
  for (const QString& g : Matching(lines, "^gap us="))
    longestGap = std::max(longestGap, g.mid(7).toLongLong());
  std::cout << "[ held T ] " << repeats.size() << " repeats, " << rawReleases.size()
            << " raw releases of which " << unflagged.size()
            << " not flagged as auto-repeat by Qt; longest release-to-press gap " << longestGap
            << " us\n";
}

TEST_F(X11KeysTest, KeysAreKnownByWhereTheySitNotByWhatTheyType) {
  Child probe;
  StartProbe(probe, {"keys"});
  struct Case {
    const char* layout;  // nullptr: keep the current one
    const char* combo;
    QList<int> downs;    // codes handed on, in order
    const char* raw;     // a raw press that must be among them: what X11 made of the key
  };
  const Case cases[] = {
      {"us", "t", {84}, "scan=28 key=54"},
      {nullptr, "shift+1", {16, 49}, "scan=10 key=21"},
      {nullptr, "shift+equal", {16, 187}, "scan=21 key=2b"},
      {nullptr, "equal", {187}, "scan=21 key=3d"},
      {nullptr, "KP_Add", {107}, "scan=86 key=2b"},
      {nullptr, "minus", {189}, "scan=20 "},
      {nullptr, "KP_Subtract", {109}, "scan=82 "},
      {nullptr, "KP_End", {97}, "scan=87 "},
      {nullptr, "Return", {13}, "scan=36 key=1000004"},
      {nullptr, "KP_Enter", {13}, "scan=104 key=1000005"},
      {nullptr, "Escape", {27}, "scan=9 "},
      {nullptr, "F10", {121}, "scan=76 "},
      {nullptr, "F11", {122}, "scan=95 "},
      {nullptr, "F12", {123}, "scan=96 "},
      // xdotool holds the left modifier too when it is asked for the right one.
      {nullptr, "Control_R", {17, 17}, "scan=105 "},
      {nullptr, "Shift_R", {16, 16}, "scan=62 "},
      {nullptr, "Alt_L", {18}, "scan=64 "},
      {nullptr, "ctrl+alt+g", {17, 18, 71}, "scan=42 "},
      {nullptr, "Left", {37}, "scan=113 "},
      {nullptr, "bracketleft", {219}, "scan=34 "},
      {nullptr, "grave", {192}, "scan=49 "},
      {nullptr, "apostrophe", {222}, "scan=48 "},
      {nullptr, "space", {32}, "scan=65 "},
      {"ru", "Cyrillic_ie", {84}, "scan=28 key=415"},
      {nullptr, "Cyrillic_el", {75}, "scan=45 key=41b"},
      {nullptr, "shift+1", {16, 49}, "scan=10 key=21"},
      {"us", "t", {84}, "scan=28 key=54"},
  };
  for (const Case& c : cases) {
    if (c.layout) Run(Tool("setxkbmap"), {"-layout", c.layout});
    const QStringList lines = Press(probe, c.combo);
    QList<int> downs;
    for (const QString& l : Matching(lines, "^down vk=\\d+ repeat=0$")) {
      const int vk = l.section('=', 1).section(' ', 0, 0).toInt();
      if (vk != 116) downs << vk;
    }
    EXPECT_EQ(downs, c.downs) << c.combo << ":\n" << lines.join('\n').toStdString();
    EXPECT_FALSE(Matching(lines, QStringLiteral("^raw press ") + c.raw).isEmpty())
        << c.combo << " did not arrive as " << c.raw << ":\n" << lines.join('\n').toStdString();
  }
}

TEST_F(X11KeysTest, RebindOnThePanelWithTheMouseAndRealKeys) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString file = tmp.filePath("klava.ini");
  Child probe;
  ASSERT_TRUE(probe.Start(QStringLiteral(ZEMBLOX_KEY_PROBE), {"panel", file}, env_));
  QPoint speedButton1, button1;
  for (const QString& l : probe.Until(QRegularExpression("^ready"))) {
    const QStringList f = l.split(' ');
    if (f.size() == 4 && f[0] == "at")
      (f[1] == "SpeedButton1" ? speedButton1 : button1) = QPoint(f[2].toInt(), f[3].toInt());
  }
  ASSERT_FALSE(speedButton1.isNull());

  auto clickKeyButton = [&] {
    Xdo({"mousemove", QString::number(speedButton1.x()), QString::number(speedButton1.y()), "click", "1"});
    ASSERT_FALSE(probe.Until(QRegularExpression("^oko open$")).isEmpty());
  };

  // Held for a second with the server repeating it, the key is taken only when let go.
  clickKeyButton();
  Xdo({"keydown", "k"});
  QElapsedTimer clock;
  clock.start();
  QStringList whileHeld;
  while (auto line = probe.NextLine(clock, 1000)) whileHeld << *line;
  EXPECT_EQ(whileHeld, QStringList{}) << "something happened while the key was held";
  Xdo({"keyup", "k"});
  QStringList lines = probe.Until(QRegularExpression("^caption 1 "));
  EXPECT_EQ(lines, (QStringList{"oko closed", "caption 1 K code 75"}));

  // A key without a name: the error box; the Enter that closes it is not taken as the choice.
  clickKeyButton();
  Xdo({"key", "F11"});
  lines = probe.Until(QRegularExpression("^box open"));
  EXPECT_EQ(lines.value(lines.size() - 1), "box open \"Клавиша не поддерживается!\\rВыберите другую!\"");
  Xdo({"key", "Return"});
  ASSERT_FALSE(probe.Until(QRegularExpression("^box closed$")).isEmpty());
  Xdo({"key", "Escape"});
  lines = probe.Until(QRegularExpression("^caption 1 "));
  EXPECT_EQ(lines, (QStringList{"oko closed", "caption 1 K code 75"}));

  // Готово has the keyboard: Enter saves. No key so far reached the main window.
  Xdo({"key", "Return"});
  lines = probe.Until(QRegularExpression("^saved$|^error"));
  EXPECT_EQ(lines.value(lines.size() - 1), "saved");
  EXPECT_EQ(Matching(lines, "^raw press"), QStringList{});
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("[notloc]\nb1up=K\nb1upb=75\nb1down=G\n")) << text.constData();
}

}  // namespace
