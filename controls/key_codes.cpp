/*
 * Turns key events into Windows virtual-key codes and turns X11's auto-repeat into clean press and
 * release signals. VirtualKey tries the evdev table through the native scan code first and the Qt
 * key table second, so a physical key gets one code under any layout. KeyFilter calls VirtualKey
 * for each event, holds each release back in pending_ until the next event or its timer, and
 * tracks held keys in down_ to flag repeats. pending_ holds at most one release, because every
 * press and release delivers or drops the held one before adding anything.
 */
#include "controls/key_codes.h"

#include <QKeyEvent>
#include <linux/input-event-codes.h>
#include <utility>

#include "game/virtual_keys.h"

namespace zemblox {

// F1..F10 and F13..F24 each form a consecutive run in evdev and are mapped by offset, while F11
// and F12 sit apart and come from the switch; KEY_F3 gives VK_F1 + 2, and KEY_F13 gives the code
// twelve past VK_F1.
uint16_t VirtualKeyFromEvdev(uint32_t code) {
  if (code >= KEY_F1 && code <= KEY_F10) return static_cast<uint16_t>(VK_F1 + code - KEY_F1);
  if (code >= KEY_F13 && code <= KEY_F24) return static_cast<uint16_t>(VK_F1 + 12 + code - KEY_F13);
  switch (code) {
    case KEY_ESC: return VK_ESCAPE;
    case KEY_1: return '1';
    case KEY_2: return '2';
    case KEY_3: return '3';
    case KEY_4: return '4';
    case KEY_5: return '5';
    case KEY_6: return '6';
    case KEY_7: return '7';
    case KEY_8: return '8';
    case KEY_9: return '9';
    case KEY_0: return '0';
    case KEY_MINUS: return VK_OEM_MINUS;
    case KEY_EQUAL: return VK_OEM_PLUS;
    case KEY_BACKSPACE: return VK_BACK;
    case KEY_TAB: return VK_TAB;
    case KEY_Q: return 'Q';
    case KEY_W: return 'W';
    case KEY_E: return 'E';
    case KEY_R: return 'R';
    case KEY_T: return 'T';
    case KEY_Y: return 'Y';
    case KEY_U: return 'U';
    case KEY_I: return 'I';
    case KEY_O: return 'O';
    case KEY_P: return 'P';
    case KEY_LEFTBRACE: return VK_OEM_4;
    case KEY_RIGHTBRACE: return VK_OEM_6;
    case KEY_ENTER: return VK_RETURN;
    case KEY_LEFTCTRL: return VK_CONTROL;
    case KEY_A: return 'A';
    case KEY_S: return 'S';
    case KEY_D: return 'D';
    case KEY_F: return 'F';
    case KEY_G: return 'G';
    case KEY_H: return 'H';
    case KEY_J: return 'J';
    case KEY_K: return 'K';
    case KEY_L: return 'L';
    case KEY_SEMICOLON: return VK_OEM_1;
    case KEY_APOSTROPHE: return VK_OEM_7;
    case KEY_GRAVE: return VK_OEM_3;
    case KEY_LEFTSHIFT: return VK_SHIFT;
    case KEY_BACKSLASH: return VK_OEM_5;
    case KEY_Z: return 'Z';
    case KEY_X: return 'X';
    case KEY_C: return 'C';
    case KEY_V: return 'V';
    case KEY_B: return 'B';
    case KEY_N: return 'N';
    case KEY_M: return 'M';
    case KEY_COMMA: return VK_OEM_COMMA;
    case KEY_DOT: return VK_OEM_PERIOD;
    case KEY_SLASH: return VK_OEM_2;
    // Both Shift keys share one code, as do both Ctrl, Alt and Enter keys below, so a binding
    // cannot tell the sides apart.
    case KEY_RIGHTSHIFT: return VK_SHIFT;
    case KEY_KPASTERISK: return VK_MULTIPLY;
    case KEY_LEFTALT: return VK_MENU;
    case KEY_SPACE: return VK_SPACE;
    case KEY_CAPSLOCK: return VK_CAPITAL;
    case KEY_NUMLOCK: return VK_NUMLOCK;
    case KEY_SCROLLLOCK: return VK_SCROLL;
    // The keypad keeps its digit codes whatever the Num Lock state, so a key bound on the keypad
    // acts the same way in every state of the lights.
    case KEY_KP7: return VK_NUMPAD7;
    case KEY_KP8: return VK_NUMPAD8;
    case KEY_KP9: return VK_NUMPAD9;
    case KEY_KPMINUS: return VK_SUBTRACT;
    case KEY_KP4: return VK_NUMPAD4;
    case KEY_KP5: return VK_NUMPAD5;
    case KEY_KP6: return VK_NUMPAD6;
    case KEY_KPPLUS: return VK_ADD;
    case KEY_KP1: return VK_NUMPAD1;
    case KEY_KP2: return VK_NUMPAD2;
    case KEY_KP3: return VK_NUMPAD3;
    case KEY_KP0: return VK_NUMPAD0;
    case KEY_KPDOT: return VK_DECIMAL;
    case KEY_102ND: return VK_OEM_102;
    case KEY_F11: return VK_F11;
    case KEY_F12: return VK_F12;
    case KEY_KPENTER: return VK_RETURN;
    case KEY_RIGHTCTRL: return VK_CONTROL;
    case KEY_KPSLASH: return VK_DIVIDE;
    case KEY_SYSRQ: return VK_SNAPSHOT;
    case KEY_RIGHTALT: return VK_MENU;
    case KEY_HOME: return VK_HOME;
    case KEY_UP: return VK_UP;
    case KEY_PAGEUP: return VK_PRIOR;
    case KEY_LEFT: return VK_LEFT;
    case KEY_RIGHT: return VK_RIGHT;
    case KEY_END: return VK_END;
    case KEY_DOWN: return VK_DOWN;
    case KEY_PAGEDOWN: return VK_NEXT;
    case KEY_INSERT: return VK_INSERT;
    case KEY_DELETE: return VK_DELETE;
    case KEY_MUTE: return VK_VOLUME_MUTE;
    case KEY_VOLUMEDOWN: return VK_VOLUME_DOWN;
    case KEY_VOLUMEUP: return VK_VOLUME_UP;
    case KEY_PAUSE: return VK_PAUSE;
    case KEY_KPCOMMA: return VK_SEPARATOR;
    case KEY_HANGEUL: return VK_HANGUL;
    case KEY_HANJA: return VK_HANJA;
    case KEY_LEFTMETA: return VK_LWIN;
    case KEY_RIGHTMETA: return VK_RWIN;
    case KEY_COMPOSE: return VK_APPS;
    case KEY_SLEEP: return VK_SLEEP;
    case KEY_NEXTSONG: return VK_MEDIA_NEXT_TRACK;
    case KEY_PREVIOUSSONG: return VK_MEDIA_PREV_TRACK;
    case KEY_STOPCD: return VK_MEDIA_STOP;
    case KEY_PLAYPAUSE: return VK_MEDIA_PLAY_PAUSE;
    default: return 0;
  }
}

// Qt's codes for A..Z and 0..9 equal their ASCII values, which are also the virtual-key codes, so
// they pass through unchanged; with the keypad flag, Qt::Key_5 gives VK_NUMPAD0 + 5, and without
// it 53.
uint16_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<uint16_t>(keypad ? VK_NUMPAD0 + key - Qt::Key_0 : key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // The shifted symbols of a US keyboard stand for the keys that carry them.
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // A keypad operator and its main-keyboard twin share one Qt key, so here and for +, -, . and /
    // the keypad flag picks between two codes.
    case Qt::Key_Asterisk: return keypad ? 106 : '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_VolumeMute: return VK_VOLUME_MUTE;
    case Qt::Key_VolumeDown: return VK_VOLUME_DOWN;
    case Qt::Key_VolumeUp: return VK_VOLUME_UP;
    case Qt::Key_MediaNext: return VK_MEDIA_NEXT_TRACK;
    case Qt::Key_MediaPrevious: return VK_MEDIA_PREV_TRACK;
    case Qt::Key_MediaStop: return VK_MEDIA_STOP;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return VK_MEDIA_PLAY_PAUSE;
    default: return 0;
  }
}

uint16_t VirtualKey(const QKeyEvent& event) {
  // X11 and Wayland hand over the evdev code plus 8 as the native scan code.
  const quint32 scan = event.nativeScanCode();
  // A scan code of 0 means there is none, and a value of 8 or less leaves no evdev code above 0;
  // both fall to the Qt key. Scan 28 gives evdev 20, KEY_T, and so 'T'.
  if (scan > 8) {
    if (const uint16_t vk = VirtualKeyFromEvdev(scan - 8)) return vk;
  }
  if (const uint16_t vk = VirtualKeyFromQtKey(event.key(), event.modifiers())) return vk;
  // A key neither table knows still gets a nonzero code to be pressed and released with.
  return kNoVirtualKey;
}

namespace {

// Which physical key an event belongs to: its scan code, or its code where there is none.
uint32_t KeyId(const QKeyEvent& event, uint16_t vk) {
  const quint32 scan = event.nativeScanCode();
  // Without a scan code an event is known by its virtual-key code; the top bit keeps that id from
  // equalling a real scan code of the same number, so vk 84 becomes 0x80000054.
  return scan != 0 ? scan : 0x80000000u | vk;
}

}  // namespace

// The single-shot timer delivers a held release when no further event comes; PreciseTimer keeps
// the short delay close to its millisecond value.
KeyFilter::KeyFilter(QObject* parent, int releaseDelayMs) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(releaseDelayMs);
  connect(&timer_, &QTimer::timeout, this, &KeyFilter::deliverPending);
}

void KeyFilter::press(const QKeyEvent& event) {
  const uint16_t vk = VirtualKey(event);
  const uint32_t id = KeyId(event, vk);
  // Only the front is checked because pending_ never holds more than one release.
  if (!pending_.isEmpty() && pending_.front().keyId == id && event.timestamp() != 0 &&
      pending_.front().timestamp == event.timestamp()) {
    // The release was the first half of an auto-repeat: the key never went up.
    pending_.clear();
    timer_.stop();
  } else {
    // Any other press delivers the held release first, so receivers see up and down in the order
    // the keys moved.
    deliverPending();
  }
  // After a cancelled auto-repeat release the id is still in down_, so the repeat press reports
  // true; after a delivered release, a new press reports false.
  const bool repeat = down_.contains(id);
  down_.insert(id);
  emit keyDown(vk, repeat);
}

void KeyFilter::release(const QKeyEvent& event) {
  const uint16_t vk = VirtualKey(event);
  const uint32_t id = KeyId(event, vk);
  // Flushing first delivers an earlier key's release before this one and keeps pending_ to a
  // single entry.
  deliverPending();
  if (event.timestamp() == 0) {
    // Synthetic events carry no time, so nothing could ever match them up: deliver at once.
    down_.remove(id);
    emit keyUp(vk);
    return;
  }
  // Held until a press of the same key with the same timestamp cancels it, another event delivers
  // it, or the timer fires; start() restarts a running timer.
  pending_.append({id, event.timestamp(), vk});
  timer_.start();
}

void KeyFilter::flush() { deliverPending(); }

// Held releases are dropped without a keyUp, so receivers never hear of those keys going up.
void KeyFilter::reset() {
  pending_.clear();
  timer_.stop();
  down_.clear();
}

void KeyFilter::deliverPending() {
  // Stopping first keeps the timer from firing later for a release already delivered here.
  timer_.stop();
  // A receiver may feed new events in while we emit, so take the list first.
  const QVector<Pending> due = std::exchange(pending_, {});
  for (const Pending& p : due) {
    down_.remove(p.keyId);
    emit keyUp(p.vk);
  }
}

}  // namespace zemblox
