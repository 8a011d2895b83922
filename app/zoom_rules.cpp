/*
 * Turns screen sizes into whole-number zoom factors and key presses into zoom commands, using pure
 * functions over plain integers and the players' bindings. FitPicture and LargestZoom both divide
 * the space by the picture size and never return a factor below 1. ZoomCommandFor first picks a
 * command from the key, then drops it when the screen is in a round or a binding would be taken.
 */
#include "app/zoom_rules.h"

#include <algorithm>

#include "game/virtual_keys.h"

namespace zemblox {
namespace {

bool Bound(uint16_t key, const KeyBindings& bindings) {
  return std::any_of(bindings.begin(), bindings.end(), [key](const KeyBinding& k) {
    return key == k.up || key == k.down || key == k.left || key == k.right || key == k.bomb;
  });
}

}  // namespace

PictureFit FitPicture(int deviceWidth, int deviceHeight) {
  PictureFit fit;
  // For example, a 1000 x 800 device gives min(1000/304, 800/364) = min(3, 2) = 2, so x = (1000 -
  // 608) / 2 = 196 and y = (800 - 728) / 2 = 36. An area smaller than the picture gives factor 1
  // and negative offsets.
  fit.factor = std::max(1, std::min(deviceWidth / kPictureWidth, deviceHeight / kPictureHeight));
  fit.x = (deviceWidth - fit.factor * kPictureWidth) / 2;
  fit.y = (deviceHeight - fit.factor * kPictureHeight) / 2;
  return fit;
}

int LargestZoom(int availableWidth, int availableHeight, int frameWidth, int frameHeight) {
  // The frame is taken off before dividing, so only whole pictures that fit beside the frame
  // count.
  const int byWidth = (availableWidth - frameWidth) / kPictureWidth;
  const int byHeight = (availableHeight - frameHeight) / kPictureHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

ZoomCommand ZoomCommandFor(uint16_t key, bool ctrl, ScreenState state, const KeyBindings& bindings) {
  if (state != stMenu && state != stPaused && state != stRoundOver) return ZoomCommand::None;
  ZoomCommand command = ZoomCommand::None;
  if (key == VK_F11) {
    command = ZoomCommand::FullScreen;
  } else if (ctrl && (key == VK_OEM_PLUS || key == VK_ADD)) {
    command = ZoomCommand::In;
  } else if (ctrl && (key == VK_OEM_MINUS || key == VK_SUBTRACT)) {
    command = ZoomCommand::Out;
  }
  // A key that is bound to any player cancels every command, including F11.
  if (command == ZoomCommand::None || Bound(key, bindings)) return ZoomCommand::None;
  // A bound Ctrl blocks only the Ctrl combinations; F11 needs no modifier.
  if (command != ZoomCommand::FullScreen && Bound(VK_CONTROL, bindings)) return ZoomCommand::None;
  return command;
}

}  // namespace zemblox
