#pragma once

#include "assets/gen/grid.h"
#include "assets/gen/indexed.h"

#include <QImage>

namespace assetgen {

// The arena floor; every flame cell is laid on exactly this colour.
inline constexpr QRgb kFloor = 0xff346c6c;  // (52, 108, 108)

// One drawn figure: its colours (anything where there is no figure) and its silhouette.
struct Figure {
  QImage colours;
  QImage silhouette;
};

// Walk frame `frame` (0..3) of player 1 or 2 for `facing` 0 down, 1 up, 2 left, 3 right.
Figure walkFrame(const ArtBook& book, int player, int frame, int facing);
// Death frame k (0..11) of player 1 or 2, 20 x 22.
Figure deathFrame(const ArtBook& book, int player, int k);

void makeFigures(const ArtBook& book, Output& out);  // walk and death sheets
void makeTiles(const ArtBook& book, Output& out);    // bomb, cup, blocks, bonuses, flames, floor
void makeScreens(const ArtBook& book, Output& out);  // menu, help, frame, strips, banner, icon
void makeSounds(Output& out);

// Every picture at 3x on one sheet, labelled, for looking at the art as a whole.
QImage contactSheet(const std::vector<std::pair<QString, QImage>>& pictures);

}  // namespace assetgen
