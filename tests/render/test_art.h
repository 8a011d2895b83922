// Synthetic pictures of the game's names and sizes, drawn so that every pixel tells which
// picture and which spot of it it came from; and the checks that read a drawing back.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "render/pictures.h"

namespace zemblox::test {

// One picture per name of the game, at its real size. Opaque pictures get a colour unique to
// (picture, x, y); a sprite gets such colours on its figure (pure white and pure black among
// them) and white round it, and its mask is white on the figure and black round it. The
// figure leaves out a sparse diagonal pattern, so the background shows through every frame.
class TestArt {
 public:
  TestArt();

  const QImage& operator[](const char* name) const;
  // A picture source over these pictures that notes every name asked for.
  PictureSource Source();
  const QStringList& requested() const { return *requested_; }

 private:
  QHash<QString, QImage> pictures_;
  std::shared_ptr<QStringList> requested_ = std::make_shared<QStringList>();
};

// img at `at` shows the rectangle `from` of src, pixel for pixel.
::testing::AssertionResult RegionIs(const QImage& img, QPoint at, const QImage& src, QRect from);

// img at `at` shows frame `from` of sprite drawn through mask over `beneath`, where img's
// pixel p lies over beneath's pixel p - beneathAt.
::testing::AssertionResult MaskedRegionIs(const QImage& img, QPoint at, const QImage& sprite,
                                          const QImage& mask, QRect from, const QImage& beneath,
                                          QPoint beneathAt);

// The rows [top, bottom] of two pictures are identical.
::testing::AssertionResult SameRows(const QImage& a, const QImage& b, int top, int bottom);

}  // namespace zemblox::test
