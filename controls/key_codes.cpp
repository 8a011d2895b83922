#include "key_codes.h"

#include <QKeyEvent>
#include <linux/input-event-codes.h>
#include <utility>

namespace zemblox {

uint16_t VirtualKeyFromEvdev(uint32_t code) {
  if (code >= KEY_F1 && code <= KEY_F10) return static_cast<uint16_t>(112 + code - KEY_F1);
  if (code >= KEY_F13 && code <= KEY_F24) return static_cast<uint16_t>(124 + code - KEY_F13);
  switch (code) {
    case KEY_ESC: return 27;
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
    case KEY_MINUS: return 189;
    case KEY_EQUAL: return 187;
    case KEY_BACKSPACE: return 8;
    case KEY_TAB: return 9;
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
    case KEY_LEFTBRACE: return 219;
    case KEY_RIGHTBRACE: return 221;
    case KEY_ENTER: return 13;
    case KEY_LEFTCTRL: return 17;
    case KEY_A: return 'A';
    case KEY_S: return 'S';
    case KEY_D: return 'D';
    case KEY_F: return 'F';
    case KEY_G: return 'G';
    case KEY_H: return 'H';
    case KEY_J: return 'J';
    case KEY_K: return 'K';
    case KEY_L: return 'L';
    case KEY_SEMICOLON: return 186;
    case KEY_APOSTROPHE: return 222;
    case KEY_GRAVE: return 192;
    case KEY_LEFTSHIFT: return 16;
    case KEY_BACKSLASH: return 220;
    case KEY_Z: return 'Z';
    case KEY_X: return 'X';
    case KEY_C: return 'C';
    case KEY_V: return 'V';
    case KEY_B: return 'B';
    case KEY_N: return 'N';
    case KEY_M: return 'M';
    case KEY_COMMA: return 188;
    case KEY_DOT: return 190;
    case KEY_SLASH: return 191;
    case KEY_RIGHTSHIFT: return 16;
    case KEY_KPASTERISK: return 106;
    case KEY_LEFTALT: return 18;
    case KEY_SPACE: return 32;
    case KEY_CAPSLOCK: return 20;
    case KEY_NUMLOCK: return 144;
    case KEY_SCROLLLOCK: return 145;
    // The keypad keeps its digit codes whatever the Num Lock state, so a key bound on the keypad
    // acts the same way in every state of the lights.
    case KEY_KP7: return 103;
    case KEY_KP8: return 104;
    case KEY_KP9: return 105;
    case KEY_KPMINUS: return 109;
    case KEY_KP4: return 100;
    case KEY_KP5: return 101;
    case KEY_KP6: return 102;
    case KEY_KPPLUS: return 107;
    case KEY_KP1: return 97;
    case KEY_KP2: return 98;
    case KEY_KP3: return 99;
    case KEY_KP0: return 96;
    case KEY_KPDOT: return 110;
    case KEY_102ND: return 226;
    case KEY_F11: return 122;
    case KEY_F12: return 123;
    case KEY_KPENTER: return 13;
    case KEY_RIGHTCTRL: return 17;
    case KEY_KPSLASH: return 111;
    case KEY_SYSRQ: return 44;
    case KEY_RIGHTALT: return 18;
    case KEY_HOME: return 36;
    case KEY_UP: return 38;
    case KEY_PAGEUP: return 33;
    case KEY_LEFT: return 37;
    case KEY_RIGHT: return 39;
    case KEY_END: return 35;
    case KEY_DOWN: return 40;
    case KEY_PAGEDOWN: return 34;
    case KEY_INSERT: return 45;
    case KEY_DELETE: return 46;
    case KEY_MUTE: return 173;
    case KEY_VOLUMEDOWN: return 174;
    case KEY_VOLUMEUP: return 175;
    case KEY_PAUSE: return 19;
    case KEY_KPCOMMA: return 108;
    case KEY_HANGEUL: return 21;
    case KEY_HANJA: return 25;
    case KEY_LEFTMETA: return 91;
    case KEY_RIGHTMETA: return 92;
    case KEY_COMPOSE: return 93;
    case KEY_SLEEP: return 95;
    case KEY_NEXTSONG: return 176;
    case KEY_PREVIOUSSONG: return 177;
    case KEY_STOPCD: return 178;
    case KEY_PLAYPAUSE: return 179;
    default: return 0;
  }
}

uint16_t VirtualKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<uint16_t>(keypad ? 96 + key - Qt::Key_0 : key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(112 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // The shifted symbols of a US keyboard stand for the keys that carry them.
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return keypad ? 106 : '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_VolumeMute: return 173;
    case Qt::Key_VolumeDown: return 174;
    case Qt::Key_VolumeUp: return 175;
    case Qt::Key_MediaNext: return 176;
    case Qt::Key_MediaPrevious: return 177;
    case Qt::Key_MediaStop: return 178;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return 179;
    default: return 0;
  }
}

uint16_t VirtualKey(const QKeyEvent& event) {
  // X11 and Wayland hand over the evdev code plus 8 as the native scan code.
  const quint32 scan = event.nativeScanCode();
  if (scan > 8) {
    if (const uint16_t vk = VirtualKeyFromEvdev(scan - 8)) return vk;
  }
  if (const uint16_t vk = VirtualKeyFromQtKey(event.key(), event.modifiers())) return vk;
  return kNoVirtualKey;
}

namespace {

// Which physical key an event belongs to: its scan code, or its code where there is none.
uint32_t KeyId(const QKeyEvent& event, uint16_t vk) {
  const quint32 scan = event.nativeScanCode();
  return scan != 0 ? scan : 0x80000000u | vk;
}

}  // namespace

KeyFilter::KeyFilter(QObject* parent, int releaseDelayMs) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(releaseDelayMs);
  connect(&timer_, &QTimer::timeout, this, &KeyFilter::deliverPending);
}

void KeyFilter::press(const QKeyEvent& event) {
  const uint16_t vk = VirtualKey(event);
  const uint32_t id = KeyId(event, vk);
  if (!pending_.isEmpty() && pending_.front().keyId == id && event.timestamp() != 0 &&
      pending_.front().timestamp == event.timestamp()) {
    // The release was the first half of an auto-repeat: the key never went up.
    pending_.clear();
    timer_.stop();
  } else {
    deliverPending();
  }
  const bool repeat = down_.contains(id);
  down_.insert(id);
  emit keyDown(vk, repeat);
}

void KeyFilter::release(const QKeyEvent& event) {
  const uint16_t vk = VirtualKey(event);
  const uint32_t id = KeyId(event, vk);
  deliverPending();
  if (event.timestamp() == 0) {
    // Synthetic events carry no time, so nothing could ever match them up: deliver at once.
    down_.remove(id);
    emit keyUp(vk);
    return;
  }
  pending_.append({id, event.timestamp(), vk});
  timer_.start();
}

void KeyFilter::flush() { deliverPending(); }

void KeyFilter::reset() {
  pending_.clear();
  timer_.stop();
  down_.clear();
}

void KeyFilter::deliverPending() {
  timer_.stop();
  // A receiver may feed new events in while we emit, so take the list first.
  const QVector<Pending> due = std::exchange(pending_, {});
  for (const Pending& p : due) {
    down_.remove(p.keyId);
    emit keyUp(p.vk);
  }
}

}  // namespace zemblox
