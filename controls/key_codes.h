// Key events become the Windows virtual-key codes that the game's bindings speak.
//
// The code comes from where the key sits on the keyboard, never from what it types: Shift+1 is
// still 49 and the key T is 84 under any layout. On X11 and Wayland the event's native scan code
// minus 8 is the Linux evdev code, which is the same under every layout and modifier; where the
// platform gives no scan code (0, as offscreen and in QTest) the Qt key stands in.
#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <cstdint>

#include "game/virtual_keys.h"

class QKeyEvent;

namespace zemblox {

// The code for keys that have none of their own (Windows uses the same value for unmapped keys).
inline constexpr uint16_t kNoVirtualKey = VK_NONAME;

// By Linux evdev code (linux/input-event-codes.h); 0 when the key has no code in our table.
uint16_t VirtualKeyFromEvdev(uint32_t evdevCode);
// By Qt key; the keypad modifier tells the keypad's digits and operators apart. 0 when unknown.
uint16_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers);
// The code of an event: its scan code first, the Qt key next, kNoVirtualKey last.
uint16_t VirtualKey(const QKeyEvent& event);

// Turns a widget's raw key events into the game's key-down and key-up calls.
//
// X11 repeats a held key as a release and a press with one timestamp, and Qt flags only some of
// these releases as auto-repeat. A hold flag cleared by such a release would stop a player for a
// tick, so every release is held back for a moment: a press of the same key with the same
// timestamp cancels it (the key is still down), anything else delivers it first so that the
// order of events is kept, and if nothing comes a timer delivers it.
class KeyFilter : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultReleaseDelayMs = 15;

  explicit KeyFilter(QObject* parent = nullptr, int releaseDelayMs = kDefaultReleaseDelayMs);

  void press(const QKeyEvent& event);
  void release(const QKeyEvent& event);

  // Delivers every held-back release now.
  void flush();
  // Forgets which keys are down and drops held-back releases, e.g. when a dialog opens afresh.
  void reset();

 signals:
  // Every press, repeats included; repeat is true while the key was already down.
  void keyDown(uint16_t vk, bool repeat);
  // Once per real release.
  void keyUp(uint16_t vk);

 private:
  struct Pending {
    uint32_t keyId;
    quint64 timestamp;
    uint16_t vk;
  };

  void deliverPending();

  QTimer timer_;
  QVector<Pending> pending_;
  QSet<uint32_t> down_;
};

}  // namespace zemblox
