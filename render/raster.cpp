#include "render/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zemblox {

namespace {

bool Usable(const QImage& img) { return !img.isNull() && img.depth() == 32; }

// A rectangle copy after clipping: where it starts in both pictures and how big it is.
struct Span {
  int x, y, sx, sy, w, h;
};

// Clips the copy against the source and the target (and, for a masked draw, the mask).
// Works in 64 bits so that no caller's coordinates can overflow.
bool Clip(int x, int y, int sx, int sy, int w, int h, QSize dst, QSize src, Span& out) {
  int64_t X = x, Y = y, SX = sx, SY = sy, W = w, H = h;
  if (SX < 0) {
    X -= SX;
    W += SX;
    SX = 0;
  }
  if (SY < 0) {
    Y -= SY;
    H += SY;
    SY = 0;
  }
  if (X < 0) {
    SX -= X;
    W += X;
    X = 0;
  }
  if (Y < 0) {
    SY -= Y;
    H += Y;
    Y = 0;
  }
  W = std::min({W, int64_t{src.width()} - SX, int64_t{dst.width()} - X});
  H = std::min({H, int64_t{src.height()} - SY, int64_t{dst.height()} - Y});
  if (W <= 0 || H <= 0) return false;
  out = Span{int(X), int(Y), int(SX), int(SY), int(W), int(H)};
  return true;
}

inline uint32_t* Row(uchar* bits, qsizetype stride, int y, int x) {
  return reinterpret_cast<uint32_t*>(bits + stride * y) + x;
}

inline const uint32_t* Row(const uchar* bits, qsizetype stride, int y, int x) {
  return reinterpret_cast<const uint32_t*>(bits + stride * y) + x;
}

}  // namespace

QRegion CopyChangedCells(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h, int cell) {
  Span s;
  if (!Usable(dst) || !Usable(src) || cell <= 0 || !Clip(x, y, sx, sy, w, h, dst.size(), src.size(), s)) return {};
  const uchar* from = src.constBits();
  const qsizetype fromStride = src.bytesPerLine();
  // Compare first: writing would detach a shared target even where nothing changes.
  const uchar* seen = dst.constBits();
  const qsizetype toStride = dst.bytesPerLine();
  QRegion changed;
  for (int cy = 0; cy < s.h; cy += cell) {
    const int ch = std::min(cell, s.h - cy);
    int runStart = -1;
    for (int cx = 0; cx < s.w; cx += cell) {
      const size_t bytes = size_t(std::min(cell, s.w - cx)) * 4;
      bool differs = false;
      for (int r = 0; r < ch && !differs; ++r) {
        differs = std::memcmp(Row(seen, toStride, s.y + cy + r, s.x + cx), Row(from, fromStride, s.sy + cy + r, s.sx + cx),
                              bytes) != 0;
      }
      if (differs && runStart < 0) runStart = cx;
      if (!differs && runStart >= 0) {
        changed += QRect(s.x + runStart, s.y + cy, cx - runStart, ch);
        runStart = -1;
      }
    }
    if (runStart >= 0) changed += QRect(s.x + runStart, s.y + cy, s.w - runStart, ch);
  }
  for (const QRect& r : changed) CopyRect(dst, r.x(), r.y(), src, s.sx + r.x() - s.x, s.sy + r.y() - s.y, r.width(), r.height(), RasterOp::Copy);
  return changed;
}

void CopyRect(QImage& dst, int x, int y, const QImage& src, int sx, int sy, int w, int h, RasterOp op) {
  if (!Usable(dst) || !Usable(src)) return;
  Span s;
  if (!Clip(x, y, sx, sy, w, h, dst.size(), src.size(), s)) return;

  // bits() once: it detaches at most once, and never again inside the loops.
  uchar* dbits = dst.bits();
  const uchar* sbits = src.constBits();
  const qsizetype dstride = dst.bytesPerLine();
  const qsizetype sstride = src.bytesPerLine();

  for (int row = 0; row < s.h; ++row) {
    uint32_t* d = Row(dbits, dstride, s.y + row, s.x);
    const uint32_t* p = Row(sbits, sstride, s.sy + row, s.sx);
    switch (op) {
      case RasterOp::Copy:
        std::memcpy(d, p, size_t(s.w) * sizeof(uint32_t));
        break;
      case RasterOp::Or:
        for (int i = 0; i < s.w; ++i) d[i] |= p[i];
        break;
      case RasterOp::And:
        for (int i = 0; i < s.w; ++i) d[i] &= p[i];
        break;
    }
  }
}

void MaskedDraw(QImage& dst, int x, int y, const QImage& sprite, const QImage& mask, int sx, int sy, int w,
                int h) {
  if (!Usable(sprite) || !Usable(mask) || sprite.size() != mask.size()) {
    // A picture that failed to load is empty: each half then does what it can on its own.
    CopyRect(dst, x, y, mask, sx, sy, w, h, RasterOp::Or);
    CopyRect(dst, x, y, sprite, sx, sy, w, h, RasterOp::And);
    return;
  }
  if (!Usable(dst)) return;
  Span s;
  if (!Clip(x, y, sx, sy, w, h, dst.size(), sprite.size(), s)) return;

  uchar* dbits = dst.bits();
  const uchar* sbits = sprite.constBits();
  const uchar* mbits = mask.constBits();
  const qsizetype dstride = dst.bytesPerLine();
  const qsizetype sstride = sprite.bytesPerLine();
  const qsizetype mstride = mask.bytesPerLine();

  // Both halves in one pass: each pixel gets the OR of the mask and then the AND of the
  // sprite, exactly as two separate copies would leave it, at half the memory traffic.
  for (int row = 0; row < s.h; ++row) {
    uint32_t* d = Row(dbits, dstride, s.y + row, s.x);
    const uint32_t* p = Row(sbits, sstride, s.sy + row, s.sx);
    const uint32_t* m = Row(mbits, mstride, s.sy + row, s.sx);
    for (int i = 0; i < s.w; ++i) d[i] = (d[i] | m[i]) & p[i];
  }
}

}  // namespace zemblox
