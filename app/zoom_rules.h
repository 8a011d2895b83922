// How large the picture is shown, and which keys change that: plain arithmetic and rules, kept
// apart from the window so that every case can be tried without a screen.
#pragma once

#include <cstdint>

#include "battle/battle.h"
#include "game/game_machine.h"

namespace zemblox {

inline constexpr int kPictureWidth = 304;
inline constexpr int kPictureHeight = 364;
// No screen is a thousand pictures wide; a larger number in the settings is not ours.
inline constexpr int kMaxRememberedZoom = 1000;

// Where the picture goes in an area of device pixels: each picture pixel becomes a factor x
// factor block, the picture centred, the rest of the area black. Never below 1: an area too
// small shows the middle of the picture.
struct PictureFit {
  int factor = 1;
  int x = 0, y = 0;  // the picture's top-left corner, device pixels
  bool operator==(const PictureFit&) const = default;
};
PictureFit FitPicture(int deviceWidth, int deviceHeight);

// The largest zoom whose window (picture plus the window manager's frame) fits the available
// area, in the same logical units; at least 1.
int LargestZoom(int availableWidth, int availableHeight, int frameWidth, int frameHeight);

enum class ZoomCommand { None, In, Out, FullScreen };

// What a key press asks of the zoom. Ctrl with plus (the "=" key or the keypad's) zooms in,
// Ctrl with minus zooms out, F11 switches full screen. They act only where no round is running
// (the menu, the pause, the round's result), and never when a player's binding would be taken:
// the key itself, or Ctrl for the two combinations.
ZoomCommand ZoomCommandFor(uint16_t key, bool ctrl, ScreenState state, const KeyBindings& bindings);

}  // namespace zemblox
