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
#include <vector>

#include "tests/update/local_http_server.h"
#include "update/update_request.h"

namespace zemblox {
namespace {

using namespace std::chrono_literals;
using testing_support::BusyListener;
using testing_support::ClosedPort;
using testing_support::HttpResponse;
using testing_support::LocalHttpServer;
using testing_support::ServerMode;

const QString kQuestionV13 =
    QString::fromUtf8("Текущая актуальная версия v.1.3.\rПерейти к странице загрузки новой версии?");

std::string Page(const std::string& body) { return HttpResponse("HTTP/1.1 200 OK", body); }

// Records what the check asked and opened; answers the question as told.
struct Recorder {
  bool answer = false;
  std::vector<QString> questions;
  std::vector<QUrl> opened;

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

std::function<std::optional<std::string>()> FetchFrom(uint16_t port) {
  return [port] { return FetchUpdatePage(UpdatePageUrl("127.0.0.1", port)); };
}

TEST(ProvUpdateTest, AnotherVersionAsksAndYesOpensTheDownloadPage) {
  LocalHttpServer server(ServerMode::Reply,
                         Page("<p>[tv]v.1.3[tvk]</p><a>[silk]https://zemblox.example/download.html[ksilk]</a>"));
  Recorder rec;
  rec.answer = true;
  ProvUpdate(nullptr, rec.Hooks(FetchFrom(server.port())));

  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_EQ(rec.questions[0], kQuestionV13);
  ASSERT_EQ(rec.opened.size(), 1u);
  EXPECT_EQ(rec.opened[0], QUrl("https://zemblox.example/download.html"));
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

TEST(ProvUpdateTest, SameVersionAsksNothing) {
  LocalHttpServer server(ServerMode::Reply, Page("[tv]v.1.2[tvk][silk]http://zemblox.example/[ksilk]"));
  Recorder rec;
  rec.answer = true;
  ProvUpdate(nullptr, rec.Hooks(FetchFrom(server.port())));
  EXPECT_TRUE(rec.questions.empty());
  EXPECT_TRUE(rec.opened.empty());
}

TEST(ProvUpdateTest, PageWithoutVersionAsksWithAnEmptyVersion) {
  Recorder rec;
  ProvUpdate(nullptr, rec.Hooks([] { return std::string("<html>moved house</html>"); }));
  ASSERT_EQ(rec.questions.size(), 1u);
  EXPECT_EQ(rec.questions[0],
            QString::fromUtf8("Текущая актуальная версия .\rПерейти к странице загрузки новой версии?"));
}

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
      EXPECT_TRUE(rec.opened.empty()) << rec.opened[0].toString().toStdString();
    }
  }
}

// Every way the server can let us down: no question, no message, and the call is back
// within the request's limit. The measured time goes into the test's output.
struct FailureCase {
  const char* name;
  std::function<std::function<std::optional<std::string>()>(std::shared_ptr<void>& keepAlive)> setUp;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

template <typename Server, typename... Args>
std::function<std::optional<std::string>()> Serve(std::shared_ptr<void>& keepAlive, Args&&... args) {
  auto server = std::make_shared<Server>(std::forward<Args>(args)...);
  keepAlive = server;
  return FetchFrom(server->port());
}

class ProvUpdateFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ProvUpdateFailureTest, StaysSilentAndReturnsInTime) {
  std::shared_ptr<void> server;
  auto fetch = GetParam().setUp(server);
  Recorder rec;
  rec.answer = true;

  const auto start = std::chrono::steady_clock::now();
  ProvUpdate(nullptr, rec.Hooks(fetch));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  std::cout << "[ measured ] " << GetParam().name << ": " << elapsed.count() << " ms\n";
  RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));
  EXPECT_TRUE(rec.questions.empty());
  EXPECT_TRUE(rec.opened.empty());
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no window of any kind";
  // Generous: the limit plus room for a loaded machine.
  EXPECT_LT(elapsed, kUpdateTotalTimeout + 3s);
}

const std::string kNewer = "[tv]v.1.3[tvk][silk]http://zemblox.example/[ksilk]";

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
  poller.setInterval(10);
  const auto pollStart = std::chrono::steady_clock::now();
  QObject::connect(&poller, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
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
    seen.centre = box->frameGeometry().center();
    seen.screenCentre = window.screen()->geometry().center();
    seen.menuDrawnWhileOpen = menuDrawn;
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
  UpdateHooks hooks = DefaultUpdateHooks();
  hooks.fetchPage = FetchFrom(server.port());
  hooks.openLink = [&](const QUrl& link) { opened.push_back(link); };
  ProvUpdate(&window, hooks);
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

}  // namespace
}  // namespace zemblox
