// The Windows virtual-key codes the game speaks: the bindings file stores them, the window turns
// every key event into one, and the screens act on a few of them. Only the codes that some part
// of the game names are here; letters and digits are their own upper-case ASCII codes.
#pragma once

#include <cstdint>

namespace zemblox {

enum : uint16_t {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_CLEAR = 12,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,  // Alt
  VK_PAUSE = 19,
  VK_CAPITAL = 20,
  VK_HANGUL = 21,
  VK_HANJA = 25,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_SNAPSHOT = 44,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_LWIN = 91,
  VK_RWIN = 92,
  VK_APPS = 93,
  VK_SLEEP = 95,
  VK_NUMPAD0 = 96,
  VK_NUMPAD1 = 97,
  VK_NUMPAD2 = 98,
  VK_NUMPAD3 = 99,
  VK_NUMPAD4 = 100,
  VK_NUMPAD5 = 101,
  VK_NUMPAD6 = 102,
  VK_NUMPAD7 = 103,
  VK_NUMPAD8 = 104,
  VK_NUMPAD9 = 105,
  VK_MULTIPLY = 106,
  VK_ADD = 107,
  VK_SEPARATOR = 108,
  VK_SUBTRACT = 109,
  VK_DECIMAL = 110,
  VK_DIVIDE = 111,
  VK_F1 = 112,  // ... VK_F24 = 135
  VK_F10 = 121,
  VK_F11 = 122,
  VK_F12 = 123,
  VK_NUMLOCK = 144,
  VK_SCROLL = 145,
  VK_VOLUME_MUTE = 173,
  VK_VOLUME_DOWN = 174,
  VK_VOLUME_UP = 175,
  VK_MEDIA_NEXT_TRACK = 176,
  VK_MEDIA_PREV_TRACK = 177,
  VK_MEDIA_STOP = 178,
  VK_MEDIA_PLAY_PAUSE = 179,
  VK_OEM_1 = 186,     // ;
  VK_OEM_PLUS = 187,  // =
  VK_OEM_COMMA = 188,
  VK_OEM_MINUS = 189,
  VK_OEM_PERIOD = 190,
  VK_OEM_2 = 191,    // /
  VK_OEM_3 = 192,    // `
  VK_OEM_4 = 219,    // [
  VK_OEM_5 = 220,    // backslash
  VK_OEM_6 = 221,    // ]
  VK_OEM_7 = 222,    // '
  VK_OEM_102 = 226,  // the extra key beside the left Shift
  VK_NONAME = 255,   // a key with no code of its own
};

}  // namespace zemblox
