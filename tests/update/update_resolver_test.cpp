// The bounds of the request when the helper that makes it gets stuck: in a name lookup that
// never answers (a resolver preloaded into the helper), or altogether (stand-in helpers).
#include "update/update_request.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

#ifndef ZEMBLOX_STUCK_RESOLVER
#error "ZEMBLOX_STUCK_RESOLVER must name the preloaded resolver library"
#endif

namespace zemblox {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// No child of ours is left running or unreaped.
bool NoChildrenLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(FetchUpdatePageTest, ResolverThatNeverAnswersCostsOnlyTheConnectLimit) {
  QTemporaryDir dir;
  const std::string mark = QDir(dir.path()).filePath(QStringLiteral("looked-up")).toStdString();
  ScopedEnv preload("LD_PRELOAD", ZEMBLOX_STUCK_RESOLVER);
  ScopedEnv markEnv("ZEMBLOX_STUCK_MARK", mark);
  ScopedEnv asan("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");

  const auto start = Clock::now();
  const auto body = FetchUpdatePage(UpdatePageUrl("stuck-resolver.zemblox.test", 80));
  const auto elapsed = Since(start);
  std::cout << "[ measured ] stuck resolver: " << elapsed.count() << " ms\n";
  RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));

  ASSERT_TRUE(QFile::exists(QString::fromStdString(mark))) << "the lookup did not go through the stuck resolver";
  EXPECT_FALSE(body.has_value());
  // The lookup counts against the connect limit; without a quick exit curl would sit out
  // the whole thirty seconds in its clean-up.
  EXPECT_LT(elapsed, kUpdateConnectTimeout + 2s);
  EXPECT_TRUE(NoChildrenLeft());
}

// Whatever the helper does, the game gets a page only from a helper that printed it and
// ended well, within the limits.
TEST(FetchUpdatePageTest, OnlyAHelperThatEndsWellWithinTheLimitsGivesAPage) {
  struct Case {
    const char* what;
    const char* script;  // body of a shell script standing in for the helper
    std::optional<std::string> page;
    bool hangs = false;
  };
  // Each helper first reads the address it is handed, as the real one does.
  const Case cases[] = {
      {"prints the page", "printf '[tv]v.1.3[tvk]'", "[tv]v.1.3[tvk]"},
      {"is handed the address", "printf '%s' \"$url\"", "http://127.0.0.1:9/ZembloxUpdate/index.html"},
      {"empty page", "exit 0", ""},
      {"prints, then fails", "printf 'half a page'; exit 1", std::nullopt},
      {"no page", "exit 1", std::nullopt},
      {"killed", "kill -9 $$", std::nullopt},
      {"more than the cap", "head -c 1048577 /dev/zero", std::nullopt},
      {"exactly the cap", "head -c 1048576 /dev/zero", std::string(kUpdatePageMaxBytes, '\0')},
      {"never ends", "exec sleep 60", std::nullopt, true},
      {"page printed, never exits", "printf 'x'; exec sleep 60 >&-", std::nullopt, true},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("helper"));
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\nread -r url\n") + c.script + "\n");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);

    const auto start = Clock::now();
    const auto body = FetchUpdatePage(UpdatePageUrl("127.0.0.1", 9), path.toStdString());
    const auto elapsed = Since(start);
    EXPECT_EQ(body.has_value(), c.page.has_value());
    if (body && c.page) {
      EXPECT_EQ(body->size(), c.page->size());
      EXPECT_TRUE(*body == *c.page);
    }
    EXPECT_LT(elapsed, kUpdateTotalTimeout + 1500ms);
    if (c.hangs) {
      EXPECT_GE(elapsed, kUpdateTotalTimeout) << "it was given its time";
    }
    EXPECT_TRUE(NoChildrenLeft()) << "the helper is reaped";
  }
  EXPECT_FALSE(FetchUpdatePage("http://127.0.0.1:9/", QDir(dir.path()).filePath("missing").toStdString()));
  EXPECT_FALSE(FetchUpdatePage("http://127.0.0.1:9/", ""));
}

TEST(FetchUpdatePageTest, TheGameFindsItsHelperBesideItself) {
  const std::string path = UpdateFetcherPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.substr(path.rfind('/') + 1), kUpdateFetcherName);
  EXPECT_EQ(::access(path.c_str(), X_OK), 0);
}

}  // namespace
}  // namespace zemblox
