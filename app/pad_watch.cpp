#include "app/pad_watch.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "pads/pad_hub.h"

namespace zemblox {

PadWatch::PadWatch(PadHub& hub, std::function<void()> poll, QObject* parent)
    : QObject(parent), hub_(hub), poll_(std::move(poll)) {}

void PadWatch::Refresh() {
  const std::vector<int> files = hub_.WakeFiles();
  // A file number the hub has closed may come back for another pad: the notifier only watches
  // the number, so one that is still wanted simply stays.
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (std::find(files.begin(), files.end(), it->first) == files.end()) {
      // Perhaps the very notifier whose wake-up is being handled: gone once that is over.
      it->second->setEnabled(false);
      it->second->deleteLater();
      it = notifiers_.erase(it);
    } else {
      ++it;
    }
  }
  for (int file : files) {
    if (notifiers_.count(file)) continue;
    auto* notifier = new QSocketNotifier(file, QSocketNotifier::Read, this);
    notifier->setEnabled(listening_);
    connect(notifier, &QSocketNotifier::activated, this, [this, file] { Woken(file); });
    notifiers_[file] = notifier;
  }
}

void PadWatch::Listen(bool on) {
  if (on == listening_) return;
  listening_ = on;
  SetEnabled(on);
}

void PadWatch::SetEnabled(bool on) {
  for (auto& [file, notifier] : notifiers_) notifier->setEnabled(on);
}

void PadWatch::Woken(int file) {
  // Quiet until the spacing is over; what comes meanwhile is taken at the next wake-up.
  SetEnabled(false);
  if (!hub_.Woken(file)) Refresh();  // the device has gone: its pad is back on the timer
  if (poll_) poll_();
  QTimer::singleShot(kSpacingMs, this, [this] { SetEnabled(listening_); });
}

}  // namespace zemblox
