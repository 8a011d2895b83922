// Which full-window picture the menu drawing lays its selection frame on.
#pragma once

namespace zemblox {

// Menu: the main menu. Help: the picture shown when the start-up tick finds the game already
// gone on from the menu (a key was handled before the menu was first drawn).
enum class MenuPicture { Menu, Help };

}  // namespace zemblox
