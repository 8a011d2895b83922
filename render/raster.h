// The one drawing primitive of the game: copying a rectangle between 32-bit pictures, with the
// three raster operations the sprites were painted for.
#pragma once

#include <QImage>
#include <QRegion>

namespace zemblox {

enum class RasterOp {
  Copy,  // target = source
  Or,    // target = target OR source, bitwise on every channel
  And,   // target = target AND source, bitwise on every channel
};

// Copies the w x h rectangle at (sx, sy) of src to (x, y) of dst.
// Both pictures are 32 bits per pixel (RGB32); any other picture, and an empty one, is left
// alone. The rectangle is clipped to both pictures. src and dst must be different pictures.
void CopyRect(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h, RasterOp op);

// A plain copy like CopyRect, made in cells of cell x cell pixels (counted from (x, y)): only
// the cells whose pixels differ are written, and the region of those cells in dst is returned.
// So the target says exactly what changed on it, and nothing that stayed is presented again.
QRegion CopyChangedCells(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h, int cell = 16);

// Draws frame (sx, sy, w, h) of a sprite through its mask at (x, y): the mask ORed in first,
// then the sprite ANDed over it. Where the mask is black (and the sprite white) the target
// stays as it was; where the mask is white the target becomes exactly the sprite's colour.
void MaskedDraw(QImage& dst, int x, int y, const QImage& sprite, const QImage& mask, int sx, int sy, int w,
                int h);

}  // namespace zemblox
