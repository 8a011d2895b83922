// Everything the player sees: the pictures, the back buffer where a screen is composed, the
// window image that Image1 shows, and the drawing steps of the menu and of a battle.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "battle/battle.h"
#include "render/menu_picture.h"
#include "render/pictures.h"

namespace zemblox {

class Screen {
 public:
  static constexpr int kWindowWidth = 304;
  static constexpr int kWindowHeight = 364;
  static constexpr int kBackBufferSize = 400;
  static constexpr int kArenaTop = 30;    // arena pixel (x, y) is window pixel (x, y + 30)
  static constexpr int kArenaSize = 304;  // 19 tiles of 16
  static constexpr int kClockX = 143;
  static constexpr int kClockY = 6;

  // The parts of the window image that the drawing steps change.
  static constexpr QRect kWholeWindow{0, 0, kWindowWidth, kWindowHeight};
  static constexpr QRect kHeaderRect{0, 0, kWindowWidth, kArenaTop};
  static constexpr QRect kArenaRect{0, kArenaTop, kArenaSize, kArenaSize};

  // Loads every picture in the order the game has always loaded them, then makes the back
  // buffer and the window image (both white) and the text settings. Needs a QGuiApplication.
  // A picture the source cannot give stays empty and is simply not drawn.
  explicit Screen(PictureSource source = BuiltInPictures());

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The window calls this once: every drawing step then hands it the part of the window image
  // that changed, and expects it on screen when it returns.
  void SetPresent(std::function<void(const QRegion&)> present) { present_ = std::move(present); }

  // The picture Image1 shows. It stays the same object (and the same pixel storage) for the
  // whole run, so the window may keep a pointer to it.
  const QImage& windowImage() const { return windowImage_; }
  const QImage& backBuffer() const { return backBuffer_; }
  const QImage& bannerBitmap() const { return bannerBitmap_; }
  const QFont& font() const { return font_; }

  // The header strip of a new round: both players' icons and one trophy per round won.
  void DrawHeader(const BattleState& battle);
  // One battle tick's picture: the arena composed in the back buffer, copied to the window,
  // and the round clock. Reads the model only. Only the tiles whose look changed since the
  // last frame, and those under a figure now or then, are composed again: the pixels come out
  // exactly as from a whole recomposition, which happens after anything else drew into the
  // back buffer, or after ForgetComposedFrame.
  void DrawFrame(const BattleState& battle);
  void ForgetComposedFrame() { composedValid_ = false; }
  // The result of a round over the frozen arena: band 0 player 1 won, 1 player 2 won, 2 nobody.
  void DrawRoundBanner(int band);
  // The pause strip over the frozen arena.
  void DrawPauseBanner();
  // The whole window: the menu picture (MENU in the menu, help in any other state) with the
  // selection frame round line menuItem.
  void Menuha(MenuPicture picture, int32_t menuItem);

  // Short notes drawn into the ends of the menu's footer line, where the menu pictures show
  // only their ground: left-aligned and right-aligned. Empty (the default) draws nothing.
  void SetFooterNotes(const QString& left, const QString& right);

  // Looks the text font up and renders a clock once, off screen. Until then the font is left
  // alone: finding it reads the whole font configuration, which the start-up need not wait for.
  void WarmUpText();

  // Reads the pictures now rather than at the first drawing: for a moment when nothing waits
  // on it, such as while the window is being mapped.
  void ReadPicturesNow() { pic(); }

  // White text on an opaque black box with its top-left corner at (x, y) of the window image.
  // Returns the rectangle it changed; presenting it is the caller's business.
  QRect DrawText(int x, int y, const QString& text);

 private:
  struct Pictures {
    QImage MENU, menuramka, menuramkamaska, help, shapka, kubok, kubokMaska;
    QImage bomber1, bomber1mask, bomber2, bomber2mask, bomba, bombamask, fire, fon, block, kirpich;
    QImage bonusB, bonusF, b1boom, b1boomMask, b2boom, b2boomMask;
  };

  // What a tile shows: its cell code and the frame of its picture.
  struct TileLook {
    int32_t code = -1, u = 0, v = 0;
    bool operator==(const TileLook&) const = default;
  };
  using Looks = std::array<std::array<TileLook, kGridSize>, kGridSize>;
  // Figures and death bursts, in drawing order.
  struct Sprite {
    const QImage* picture;
    const QImage* mask;
    QRect target;  // in arena pixels
    QPoint source;
  };

  // The pictures, read at their first use rather than when the screen is made: the window can
  // then be on screen before they are.
  const Pictures& pic() const {
    if (!picturesRead_) ReadPictures();
    return pic_;
  }
  void ReadPictures() const;
  void Present(const QRegion& region);
  TileLook LookOf(const BattleState& battle, int r, int c) const;
  void DrawTile(int r, int c, const TileLook& look);
  void SpritesOf(const BattleState& battle, std::vector<Sprite>& out) const;
  void LoadBanner(const char* name);
  // Copies the arena from the back buffer to the window; returns what changed there.
  QRegion CopyArenaToWindow();
  // Renders text as it appears on the window (black box, white glyphs) into box, reusing
  // box's storage while the size stays the same.
  void RenderText(const QString& text, QImage& box) const;
  void DrawClock(int32_t minutes, int32_t seconds);
  const QFontMetrics& Metrics() const;
  void DrawFooterNotes(QImage& target) const;

  PictureSource source_;
  mutable Pictures pic_;
  mutable bool picturesRead_ = false;
  QImage bannerBitmap_;
  QImage backBuffer_;
  QImage windowImage_;
  QFont font_;
  mutable std::optional<QFontMetrics> metrics_;  // made on first use
  std::function<void(const QRegion&)> present_;

  // The frame composed last in the back buffer, while nothing else has drawn there since.
  bool composedValid_ = false;
  int composedLast_ = -1;
  Looks composed_{};
  std::vector<Sprite> spritesBefore_, spritesNow_;
  QString footerLeft_, footerRight_;

  // The clock changes once a second but is drawn every tick: its rendering is kept, and it is
  // copied to the window and presented only when the window does not already show it.
  std::array<char, 32> clockText_{};
  int clockLength_ = 0;
  bool clockOnWindow_ = false;
  QImage clockBox_;
  QString clockString_;
};

}  // namespace zemblox
