// Wakes the game when a pad has something new, so that outside a round the pads need no quick
// timer: each of the hub's wake files gets a notifier, and a readable one means "poll now".
// Wake-ups are spaced at least kSpacingMs apart, so a stick swung round cannot wake the game more
// often than a frame's worth.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QSocketNotifier;

namespace zemblox {

class PadHub;

class PadWatch : public QObject {
 public:
  static constexpr int kSpacingMs = 10;

  // poll: what to do when a pad woke the game (read the pads, and whatever follows from that).
  PadWatch(PadHub& hub, std::function<void()> poll, QObject* parent = nullptr);

  // The hub's wake files may have changed: pads came or went.
  void Refresh();
  // Off while something else polls the pads anyway (a running round) or their news counts for
  // nothing (the window in the background). News that comes meanwhile waits in the files.
  void Listen(bool on);

 private:
  void Woken(int file);
  void SetEnabled(bool on);

  PadHub& hub_;
  std::function<void()> poll_;
  std::map<int, QSocketNotifier*> notifiers_;
  bool listening_ = false;
};

}  // namespace zemblox
