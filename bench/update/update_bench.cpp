// From a page in hand to the question on screen (or back at the menu), for the ordinary page
// beside the worst pages we can build under the size cap. Each figure also carries the
// process's peak resident size: run one page per process to read that for the page alone
// (bench/update/measure_pages.sh does).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <string>
#include <string_view>

#include "update/prov_update.h"
#include "update/update_request.h"

namespace {

using namespace zemblox;
using Clock = std::chrono::steady_clock;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// The response bodies. All but the first two fill most of the 1 MiB cap.
std::string PageFor(int kind) {
  const std::size_t cap = kUpdatePageMaxBytes - 64;
  switch (kind) {
    case 0: return "[tv]v.1.3[tvk][silk]http://zemblox.example/[ksilk]";
    case 1: return "[tv]v.1.2[tvk]" + std::string(cap - 14, ' ');  // same version: straight to the menu
    case 2: return "[tv]" + std::string(cap, 'W') + "[tvk]";
    case 3: return "[tv]" + Repeat("x\n", cap / 2) + "[tvk]";
    case 4: return "[tv]v" + Repeat("\xCC\x81", cap / 2) + ".1.3[tvk]";
    case 5: return "[tv]" + Repeat("\xEF\xB7\xBD", cap / 3) + "[tvk]";
    case 6: return "[tv]" + Repeat("\xE2\x80\xAE", cap / 3) + "[tvk]";
    default: return "[tv]" + Repeat("a ", cap / 2) + "[tvk]";
  }
}

// Notes when the question box is first painted, then answers No.
class BoxWatcher : public QObject {
 public:
  Clock::time_point painted{};
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        painted = Clock::now();
        seen = true;
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::No); });
      }
    }
    return false;
  }
};

void BM_ResponseToQuestion(benchmark::State& state) {
  const std::string page = PageFor(static_cast<int>(state.range(0)));
  BoxWatcher watcher;
  qApp->installEventFilter(&watcher);
  for (auto _ : state) {
    watcher.seen = false;
    Clock::time_point arrived;
    UpdateHooks hooks = DefaultUpdateHooks();
    hooks.fetchPage = [&] {
      arrived = Clock::now();
      return std::optional<std::string>(page);
    };
    hooks.openLink = [](const QUrl&) {};
    ProvUpdate(nullptr, hooks);
    const Clock::time_point end = watcher.seen ? watcher.painted : Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - arrived).count());
  }
  qApp->removeEventFilter(&watcher);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["question"] = watcher.seen ? 1 : 0;
}

BENCHMARK(BM_ResponseToQuestion)
    ->ArgName("page")
    ->DenseRange(0, 7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
