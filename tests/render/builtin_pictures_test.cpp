// The pictures built into the game, read through the same loader the window uses.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "render/screen.h"

namespace zemblox {
namespace {

TEST(BuiltInPictures, EveryPictureLoadsAtItsSize) {
  const struct {
    const char* name;
    int w, h;
  } pictures[] = {
      {"MENU", 304, 364},      {"menuramka", 108, 29}, {"menuramkamaska", 108, 29}, {"help", 304, 364},
      {"shapka", 304, 31},     {"kubok", 15, 21},      {"kubokMaska", 15, 21},      {"bomber1", 68, 88},
      {"bomber1mask", 68, 88}, {"bomber2", 68, 88},    {"bomber2mask", 68, 88},     {"bomba", 32, 16},
      {"bombamask", 32, 16},   {"fire", 224, 128},     {"fon", 400, 400},           {"block", 16, 16},
      {"kirpich", 16, 16},     {"bonusB", 32, 16},     {"bonusF", 32, 16},          {"b1boom", 240, 22},
      {"b1boomMask", 240, 22}, {"b2boom", 240, 22},    {"b2boomMask", 240, 22},     {"pausa", 304, 31},
      {"winRaund", 304, 147},
  };
  const PictureSource source = BuiltInPictures();
  for (const auto& p : pictures) {
    const QImage img = source(QString::fromLatin1(p.name));
    EXPECT_EQ(img.size(), QSize(p.w, p.h)) << p.name;
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << p.name;
    EXPECT_EQ(source(QString::fromLatin1(p.name).toUpper()), img) << p.name << " in capitals";
    // Pixel for pixel what Qt's own guess-the-format reading gives.
    EXPECT_EQ(img, ToScreenFormat(QImage(QStringLiteral(":/assets/%1.bmp").arg(QLatin1String(p.name)))))
        << p.name;
  }
}

// Reading the pictures maps no image format plugin: each would drag its decoder library into
// memory for the whole run, for pictures that are all BMP.
TEST(BuiltInPictures, LoadWithoutImageFormatPlugins) {
  const PictureSource source = BuiltInPictures();
  for (const char* name : {"MENU", "fon", "winRaund", "bomber1"})
    EXPECT_FALSE(source(QString::fromLatin1(name)).isNull());
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("/imageformats/")) << "an image format plugin is loaded";
}

TEST(BuiltInPictures, MenuShowsTheRedFrameRoundTheChosenLine) {
  Screen screen;
  for (int item = 1; item <= 3; ++item) {
    screen.Menuha(MenuPicture::Menu, item);
    // The frame is a dark red outline; its top edge runs along the first row of its box.
    int red = 0;
    for (int x = 101; x < 209; ++x) red += screen.windowImage().pixel(x, 90 + 30 * item) == qRgb(127, 0, 0);
    EXPECT_GT(red, 50) << "line " << item;
    for (int other = 1; other <= 3; ++other) {
      if (other == item) continue;
      int elsewhere = 0;
      for (int x = 101; x < 209; ++x)
        elsewhere += screen.windowImage().pixel(x, 90 + 30 * other) == qRgb(127, 0, 0);
      EXPECT_EQ(elsewhere, 0) << "line " << other << " while " << item << " is chosen";
    }
  }
}

}  // namespace
}  // namespace zemblox
