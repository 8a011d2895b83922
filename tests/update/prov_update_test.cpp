/*
 * Tests ProvUpdate, the update check, against pages served by LocalHttpServer or returned directly
 * by fake fetch hooks. Recorder replaces the question and browser hooks, so most tests see what
 * would have been asked and opened without any window. The failure cases pair one server
 * misbehaviour with a limit on elapsed time. RealQuestionTest and HostilePageTest keep the default
 * question hook, so a real message box appears and is answered by key presses sent from a polling
 * QTimer. ShownVersion and QuestionBoxPosition are checked directly against tables of inputs and
 * expected outputs.
 */
#include "update/prov_update.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/update/local_http_server.h"
#include "update/update_page.h"
#include "update/update_request.h"

namespace zemblox {
namespace {

using namespace std::chrono_literals;
using testing_support::BusyListener;
using testing_support::ClosedPort;
using testing_support::HttpResponse;
using testing_support::LocalHttpServer;
using testing_support::ServerMode;

// Expected question for a page whose [tv]…[tvk] text is v.1.3: the version sits inside a fixed
// sentence, and the two lines are split by a bare carriage return.
const QString kQuestionV13 =
    QString::fromUtf8("Текущая актуальная версия v.1.3.\rПерейти к странице загрузки новой версии?");

// Wraps a body in a 200 response sized by Content-Length, for ServerMode::Reply.
std::string Page(const std::string& body) { return HttpResponse("HTTP/1.1 200 OK", body); }

// Records what the check asked and opened; answers the question as told.
struct Recorder {
  // What askUser returns for every question; each test sets it before calling ProvUpdate.
  bool answer = false;
  std::vector<QString> questions;
  std::vector<QUrl> opened;

  // The hooks capture this, so the Recorder must outlive every call made through them.
  UpdateHooks Hooks(std::function<std::optional<std::string>()> fetch) {
    UpdateHooks hooks;
    hooks.fetchPage = std::move(fetch);
    hooks.askUser = [this](QWidget*, const QString& question) {
      questions.push_back(question);
      return answer;
    };
    hooks.openLink = [this](const QUrl& link) { opened.push_back(link); };
    return hooks;
  }
};

// Captures the port by value, so the function stays usable after the caller's variable is gone;
// each call fetches the page again.
std::function<std::optional<std::string>()> FetchFrom(uint16_t port) {
  return [port] { return FetchUpdatePage(UpdatePageUrl("127.0.0.1", port)); };
}

TEST(ProvUpdateTest, AnotherVersionAsksAndYesOpensTheDownloadPage) {
  LocalHttpServer server(ServerMode::Reply,
                         Page("<p>[tv]v.1.3[tvk]</p><a>[silk]https://zemblox.example/download.html[ksilk]</a>"));
  Recorder rec;
  rec.answer = true;
  // The parent is null because the recorded hooks open no window.
  ProvUpdate(nullptr, rec.Hooks(FetchFrom(server.port())));

  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_EQ(rec.questions[0], kQuestionV13);
  ASSERT_EQ(rec.opened.size(), 1u);
  EXPECT_EQ(rec.opened[0], QUrl("https://zemblox.example/download.html"));
  // Exactly one connection reached the server, so the page was fetched once.
  EXPECT_EQ(server.connections(), 1);
}

TEST(ProvUpdateTest, NoOpensNothing) {
  LocalHttpServer server(ServerMode::Reply, Page("[tv]v.1.1[tvk][silk]http://zemblox.example/[ksilk]"));
  Recorder rec;
  rec.answer = false;
  ProvUpdate(nullptr, rec.Hooks(FetchFrom(server.port())));
  EXPECT_EQ(rec.questions.size(), 1u);
  EXPECT_TRUE(rec.opened.empty());
}

// Together with the v.1.1 and v.1.3 cases, this pins the running build's version at v.1.2: only an
// equal version asks nothing, whether the page's version is older or newer.
TEST(ProvUpdateTest, SameVersionAsksNothing) {
  LocalHttpServer server(ServerMode::Reply, Page("[tv]v.1.2[tvk][silk]http://zemblox.example/[ksilk]"));
  Recorder rec;
  rec.answer = true;
  ProvUpdate(nullptr, rec.Hooks(FetchFrom(server.port())));
  EXPECT_TRUE(rec.questions.empty());
  EXPECT_TRUE(rec.opened.empty());
}

// A page without [tv] still produces a question, with nothing between the fixed words and the full
// stop.
TEST(ProvUpdateTest, PageWithoutVersionAsksWithAnEmptyVersion) {
  Recorder rec;
  ProvUpdate(nullptr, rec.Hooks([] { return std::string("<html>moved house</html>"); }));
  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_EQ(rec.questions[0],
            QString::fromUtf8("Текущая актуальная версия .\rПерейти к странице загрузки новой версии?"));
}

// First call: a default UpdateHooks has no fetchPage, and ProvUpdate must return without doing
// anything. Second call: with askUser unset the answer counts as No, so openLink is never reached.
TEST(ProvUpdateTest, EmptyHooksDoNothing) {
  ProvUpdate(nullptr, UpdateHooks{});  // no page: nothing to do, nothing shown
  Recorder rec;
  UpdateHooks hooks = rec.Hooks([] { return std::string("[tv]v.1.3[tvk][silk]http://x.example/[ksilk]"); });
  hooks.askUser = nullptr;  // nobody to ask counts as No
  ProvUpdate(nullptr, hooks);
  EXPECT_TRUE(rec.opened.empty());
}

// What reaches the browser after Yes, link by link.
TEST(ProvUpdateTest, OnlyWebAddressesReachTheBrowser) {
  struct LinkCase {
    std::string page;
    std::optional<QUrl> opened;
  };
  // Each page is returned by the fetch hook and answered Yes. opened holds the one URL openLink
  // must receive, or nullopt when it must receive none. Only http and https pass, in any letter
  // case, and the expected URLs show the scheme and host lowercased. Relative paths, bare hosts,
  // file, javascript, ftp, Windows paths and a leading space are all refused.
  const LinkCase cases[] = {
      {"[silk]http://zemblox.example/dl.html[ksilk]", QUrl("http://zemblox.example/dl.html")},
      {"[silk]HTTP://Zemblox.Example/dl.html[ksilk]", QUrl("http://zemblox.example/dl.html")},
      {"[silk]HttpS://zemblox.example/?v=1.3&os=linux[ksilk]", QUrl("https://zemblox.example/?v=1.3&os=linux")},
      {"[tv]v.1.3[tvk]12345https://only-end.example/[ksilk]", std::nullopt},  // link from byte 6: ".1.3[tvk]..."
      {"12345https://only-end.example/[ksilk]", QUrl("https://only-end.example/")},
      {"[silk][ksilk]", std::nullopt},
      {"no link markers", std::nullopt},
      {"[silk]zemblox.example/dl.html[ksilk]", std::nullopt},
      {"[silk]C:\\Program Files\\Zemblox\\setup.exe[ksilk]", std::nullopt},
      {"[silk]/usr/bin/xterm[ksilk]", std::nullopt},
      {"[silk]file:///etc/passwd[ksilk]", std::nullopt},
      {"[silk]javascript:alert(1)[ksilk]", std::nullopt},
      {"[silk]ftp://zemblox.example/[ksilk]", std::nullopt},
      {"[silk] http://zemblox.example/[ksilk]", std::nullopt},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.page);
    Recorder rec;
    rec.answer = true;
    ProvUpdate(nullptr, rec.Hooks([&c] { return c.page; }));
    ASSERT_EQ(rec.questions.size(), 1u);
    if (c.opened) {
      ASSERT_EQ(rec.opened.size(), 1u);
      EXPECT_EQ(rec.opened[0], *c.opened);
    } else {
      // gtest evaluates the streamed message only when the expectation fails, so rec.opened[0] is
      // read only when the vector is non-empty.
      EXPECT_TRUE(rec.opened.empty()) << rec.opened[0].toString().toStdString();
    }
  }
}

// Every way the server can let us down: no question, no message, and the call is back
// within the request's limit. The measured time goes into the test's output.
struct FailureCase {
  const char* name;
  // Builds one case's fetch function. Any server it starts is stored in keepAlive, so that server
  // lives until the test drops the pointer after ProvUpdate returns.
  std::function<std::function<std::optional<std::string>()>(std::shared_ptr<void>& keepAlive)> setUp;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Creates a Server and stores it as shared_ptr<void>, which still runs Server's destructor when
// released, and returns a fetch aimed at its port.
template <typename Server, typename... Args>
std::function<std::optional<std::string>()> Serve(std::shared_ptr<void>& keepAlive, Args&&... args) {
  auto server = std::make_shared<Server>(std::forward<Args>(args)...);
  keepAlive = server;
  return FetchFrom(server->port());
}

class ProvUpdateFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ProvUpdateFailureTest, StaysSilentAndReturnsInTime) {
  // Holds the case's server for the whole test; its destruction at the end stops the server
  // thread.
  std::shared_ptr<void> server;
  auto fetch = GetParam().setUp(server);
  Recorder rec;
  rec.answer = true;

  const auto start = std::chrono::steady_clock::now();
  ProvUpdate(nullptr, rec.Hooks(fetch));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  // Printed and stored as an XML property, so slow cases show up in reports even when they pass.
  std::cout << "[ measured ] " << GetParam().name << ": " << elapsed.count() << " ms\n";
  RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));
  EXPECT_TRUE(rec.questions.empty());
  EXPECT_TRUE(rec.opened.empty());
  // Any top-level widget, such as an error box left behind, fails the case.
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no window of any kind";
  // Generous: the limit plus room for a loaded machine.
  EXPECT_LT(elapsed, kUpdateTotalTimeout + 3s);
}

// A page that would ask about a newer version if it were used. The failure cases send it with
// non-200 statuses, so a question would mean the body had been used anyway.
const std::string kNewer = "[tv]v.1.3[tvk][silk]http://zemblox.example/[ksilk]";

// 404 and the two redirects must be neither used nor followed. ClosedPort refuses the connection,
// and BusyListener leaves connect hanging. Silent, Trickle and Flood test read time-outs and an
// unbounded body. Every case must end within kUpdateTotalTimeout plus the margin.
INSTANTIATE_TEST_SUITE_P(
    Server, ProvUpdateFailureTest,
    testing::Values(
        FailureCase{"NotFound",
                    [](std::shared_ptr<void>& k) {
                      return Serve<LocalHttpServer>(k, ServerMode::Reply,
                                                    HttpResponse("HTTP/1.1 404 Not Found", kNewer));
                    }},
        FailureCase{"MovedPermanently",
                    [](std::shared_ptr<void>& k) {
                      return Serve<LocalHttpServer>(
                          k, ServerMode::Reply,
                          HttpResponse("HTTP/1.1 301 Moved Permanently", kNewer, "Location: http://127.0.0.1:1/\r\n"));
                    }},
        FailureCase{"Found",
                    [](std::shared_ptr<void>& k) {
                      return Serve<LocalHttpServer>(
                          k, ServerMode::Reply,
                          HttpResponse("HTTP/1.1 302 Found", kNewer, "Location: /ZembloxUpdate/new.html\r\n"));
                    }},
        FailureCase{"ClosedPort", [](std::shared_ptr<void>&) { return FetchFrom(ClosedPort()); }},
        FailureCase{"NeverAccepts", [](std::shared_ptr<void>& k) { return Serve<BusyListener>(k); }},
        FailureCase{"NeverAnswers",
                    [](std::shared_ptr<void>& k) { return Serve<LocalHttpServer>(k, ServerMode::Silent); }},
        FailureCase{"TricklesAByteASecond",
                    [](std::shared_ptr<void>& k) { return Serve<LocalHttpServer>(k, ServerMode::Trickle); }},
        FailureCase{"SendsFiveMebibytes",
                    [](std::shared_ptr<void>& k) { return Serve<LocalHttpServer>(k, ServerMode::Flood); }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The real question box, answered by pressing a key once it shows, while a 30 ms
// one-shot timer (the menu's start-up timer) is left to fire under it.
struct KeyCase {
  const char* name;
  Qt::Key key;
  // Whether openLink must be called: Return triggers Yes, the default button, and Escape triggers
  // No, the escape button.
  bool opens;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RealQuestionTest : public testing::TestWithParam<KeyCase> {};

TEST_P(RealQuestionTest, ModalCentredBoxOverRunningTimers) {
  LocalHttpServer server(ServerMode::Reply, Page("[tv]v.1.3[tvk][silk]http://zemblox.example/dl[ksilk]"));
  QWidget window;
  window.setGeometry(0, 0, 304, 364);  // off-centre, so centring on it would show
  window.show();

  // Stands in for the menu's start-up timer. It fires only if events are processed while the modal
  // box is open, which menuDrawnWhileOpen records.
  bool menuDrawn = false;
  QTimer menuTimer;
  menuTimer.setSingleShot(true);
  menuTimer.setInterval(30);
  QObject::connect(&menuTimer, &QTimer::timeout, [&] { menuDrawn = true; });
  menuTimer.start();

  struct Seen {
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool yesIsDefault = false, noIsEscape = false, plainText = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPoint centre, screenCentre;
    bool menuDrawnWhileOpen = false;
  } seen;

  // Polls for the box; gives the menu timer up to a second to fire under it, then answers.
  QTimer poller;
  // Every 10 ms, looks for the active modal box, records its properties and then presses the
  // case's key.
  poller.setInterval(10);
  const auto pollStart = std::chrono::steady_clock::now();
  QObject::connect(&poller, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // The answer waits until the menu timer has fired or one second has passed, so that
    // menuDrawnWhileOpen reflects the event loop and not a race with the key.
    if (!menuDrawn && std::chrono::steady_clock::now() - pollStart < 1s) return;
    poller.stop();
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
    seen.noIsEscape = box->escapeButton() == box->button(QMessageBox::No);
    seen.modality = box->windowModality();
    seen.plainText = box->textFormat() == Qt::PlainText;
    // Compares the frame centre with the centre of the window's screen. Because the window is
    // off-centre, a box centred on the window would miss the 2 px Manhattan tolerance below.
    seen.centre = box->frameGeometry().center();
    seen.screenCentre = window.screen()->geometry().center();
    seen.menuDrawnWhileOpen = menuDrawn;
    // The key goes straight to the box while the box's own event loop runs this timer.
    QTest::keyClick(box, GetParam().key);
    // Should the key not close it, do not hang the run.
    QTimer::singleShot(2000, [] {
      if (QWidget* still = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "the question did not close on its key";
        still->close();
      }
    });
  });
  poller.start();

  std::vector<QUrl> opened;
  // The default hooks supply the real question box; only the fetch and the browser are replaced.
  UpdateHooks hooks = DefaultUpdateHooks();
  hooks.fetchPage = FetchFrom(server.port());
  hooks.openLink = [&](const QUrl& link) { opened.push_back(link); };
  // Returns only after the box is answered; the timers above fire while it waits.
  ProvUpdate(&window, hooks);
  // Stopped again for the case where no box ever appeared and the poller is still running.
  poller.stop();

  ASSERT_TRUE(seen.shown) << "no modal question appeared";
  EXPECT_EQ(seen.title, "Confirm");
  EXPECT_EQ(seen.text, kQuestionV13);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(seen.yesIsDefault);
  EXPECT_TRUE(seen.noIsEscape);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_TRUE(seen.plainText) << "the version comes off the network and must not be read as markup";
  EXPECT_LE((seen.centre - seen.screenCentre).manhattanLength(), 2)
      << "box centre " << seen.centre.x() << "," << seen.centre.y() << " screen centre " << seen.screenCentre.x()
      << "," << seen.screenCentre.y();
  EXPECT_TRUE(seen.menuDrawnWhileOpen) << "the start-up timer must fire under the question";
  if (GetParam().opens) {
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("http://zemblox.example/dl"));
  } else {
    EXPECT_TRUE(opened.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, RealQuestionTest,
                         testing::Values(KeyCase{"EnterIsYes", Qt::Key_Return, true},
                                         KeyCase{"EscIsNo", Qt::Key_Escape, false}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Concatenates times copies of piece. The reserve avoids regrowth for the large inputs below,
// which go up to 400000 copies.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// Shorthand for building QStrings from UTF-8 literals in the tables.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(ShownVersionTest, OneShortLineOfWhatCanBeSeen) {
  const std::string forty(40, 'a');
  const std::string smile = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  // ShownVersion removes control, combining, direction and zero-width characters before counting.
  // It keeps at most forty code points and replaces anything beyond them with a single ellipsis,
  // and it shows bytes that are not UTF-8 as replacement characters. For example, forty plus "bc"
  // is 42 characters and becomes the first forty followed by the ellipsis.
  const struct {
    const char* what;
    std::string version;
    QString shown;
  } cases[] = {
      {"an ordinary version", "v.1.3", "v.1.3"},
      {"empty", "", ""},
      {"forty characters stay whole", forty, QString::fromLatin1(forty)},
      {"the forty-first becomes an ellipsis", forty + "bc", QString::fromLatin1(forty) + Q("…")},
      {"characters are counted, not bytes", Repeat("Ж", 40), Q(Repeat("Ж", 40).c_str())},
      {"nor UTF-16 units", Repeat(smile, 41), Q(Repeat(smile, 40).c_str()) + Q("…")},
      {"line breaks and tabs go", "v.1.3\r\n\t[evil]\n", "v.1.3[evil]"},
      {"NUL and other controls go", std::string("v.1\0.3\x1b\x7f", 8), "v.1.3"},
      {"combining accents go", "v\xCC\x81.1\xCC\xA7\xCC\xA7.3\xE2\x83\x9D", "v.1.3"},
      {"a mountain of accents is nothing", Repeat("\xCC\x81", 400000) + "x", "x"},
      {"direction overrides and zero-width joiners go", "\xE2\x80\xAEv.1.3\xE2\x80\x8D\xE2\x80\xA8", "v.1.3"},
      {"bytes that are not UTF-8 show as replacement characters", "v\xFF", Q("v\xEF\xBF\xBD")},
      {"dropped characters do not count towards the forty", Repeat("a\xCC\x81", 40), QString::fromLatin1(forty)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownVersion(c.version), c.shown) << c.what;
  }
}

TEST(QuestionBoxPositionTest, CentredInTheFreeAreaAndNeverPastItsEdges) {
  // The expected top-left centres the frame in the available area: for example, x = (800-400)/2 =
  // 200 and y = 30+(570-150)/2 = 240. On another screen the sum is 1920+(1280-400)/2 = 2360. Along
  // any axis where the frame is larger than the area, it is pinned to the area's left or top edge.
  const struct {
    const char* what;
    QRect available;
    QSize frame;
    QPoint at;
  } cases[] = {
      {"centred", {0, 0, 800, 600}, {400, 150}, {200, 225}},
      {"centred below a top panel", {0, 30, 800, 570}, {400, 150}, {200, 240}},
      {"second screen to the right", {1920, 0, 1280, 1024}, {400, 150}, {2360, 437}},
      {"taller than the area: the top stays in view", {0, 30, 800, 570}, {400, 2000}, {200, 30}},
      {"wider than the area: the left stays in view", {0, 0, 800, 600}, {3000, 150}, {0, 225}},
      {"larger both ways", {100, 50, 800, 600}, {3000, 2000}, {100, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuestionBoxPosition(c.available, c.frame), c.at) << c.what;
  }
}

// Pages an attacker on the path can send, all under the size cap: each must come up as the
// short question, wholly on screen, and be answered by the keyboard.
struct HostilePage {
  const char* name;
  // Built only when the case runs, so the large bodies are not kept around for the others.
  std::function<std::string()> body;
  // The version text the question must show after ShownVersion's filtering.
  std::string shownVersion;  // UTF-8
};
void PrintTo(const HostilePage& c, std::ostream* os) { *os << c.name; }

class HostilePageTest : public testing::TestWithParam<HostilePage> {};

TEST_P(HostilePageTest, ShortQuestionWhollyOnScreen) {
  const std::string body = GetParam().body();
  // The body has to fit under kUpdatePageMaxBytes so that the page is used and reaches the
  // question, which is what this test examines.
  ASSERT_LE(body.size(), kUpdatePageMaxBytes);
  LocalHttpServer server(ServerMode::Reply, Page(body));

  struct Seen {
    bool shown = false;
    QString text;
    QRect frame, available;
  } seen;
  QTimer poller;
  poller.setInterval(10);
  // Waits until the box is visible too, so that its frame geometry is its real placement, and then
  // answers Escape, which means No.
  QObject::connect(&poller, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poller.stop();
    seen.shown = true;
    seen.text = box->text();
    seen.frame = box->frameGeometry();
    // The box's own screen's available area, which the whole frame must lie inside.
    seen.available = box->screen()->availableGeometry();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  poller.start();

  std::vector<QUrl> opened;
  UpdateHooks hooks = DefaultUpdateHooks();
  hooks.fetchPage = FetchFrom(server.port());
  hooks.openLink = [&](const QUrl& link) { opened.push_back(link); };
  ProvUpdate(nullptr, hooks);
  poller.stop();

  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, Q("Текущая актуальная версия ") + Q(GetParam().shownVersion.c_str()) +
                           Q(".\rПерейти к странице загрузки новой версии?"));
  EXPECT_TRUE(seen.available.contains(seen.frame))
      << "box " << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
      << seen.frame.height() << " on " << seen.available.width() << "x" << seen.available.height();
  // Escape means No, so nothing may be opened.
  EXPECT_TRUE(opened.empty());
}

// The expected texts follow the forty-character rule. Eight copies of v.1.3 make exactly forty
// characters once the line breaks are dropped, and the x lines turn into the ellipsis. Twenty
// glyph-and-space pairs make forty. Only line breaks leave an empty version. The accents vanish
// and leave v.1.3.
INSTANTIATE_TEST_SUITE_P(
    UnderTheCap, HostilePageTest,
    testing::Values(
        HostilePage{"NearlyAMebibyteOfVersion",
                    [] { return "[tv]" + std::string(kUpdatePageMaxBytes - 64, 'W') + "[tvk]"; },
                    std::string(40, 'W') + "…"},
        HostilePage{"FourHundredThousandShortLines",
                    [] { return "[tv]" + Repeat("v.1.3\n", 8) + Repeat("x\n", 400000) + "[tvk]"; },
                    Repeat("v.1.3", 8) + "…"},
        HostilePage{"OnlyLineBreaks", [] { return "[tv]" + Repeat("\r\n", 400000) + "[tvk]"; }, ""},
        HostilePage{"CombiningAccents",
                    [] { return "[tv]v" + Repeat("\xCC\x81\xCD\x82", 225000) + ".1.3[tvk]"; }, "v.1.3"},
        HostilePage{"WideGlyphs", [] { return "[tv]" + Repeat("\xEF\xB7\xBD", 300000) + "[tvk]"; },
                    Repeat("\xEF\xB7\xBD", 40) + "…"},
        HostilePage{"TallGlyphsWithSpaces",
                    [] { return "[tv]" + Repeat("\xEA\xA7\x85 ", 200000) + "[tvk]"; },
                    Repeat("\xEA\xA7\x85 ", 20) + "…"}),
    [](const testing::TestParamInfo<HostilePage>& info) { return std::string(info.param.name); });


}  // namespace
}  // namespace zemblox
