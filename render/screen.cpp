#include "render/screen.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "render/raster.h"

namespace zemblox {

namespace {

constexpr int kTile = kTileSize;
constexpr int kWalkW = 17, kWalkH = 22;    // one frame of a walk sheet
constexpr int kDeathW = 20, kDeathH = 22;  // one frame of a death sheet
constexpr int kTrophyW = 15, kTrophyH = 21;
constexpr int kMenuFrameW = 108, kMenuFrameH = 29;
constexpr int kBannerBandH = 49;
constexpr int kStripH = 30;
constexpr int kBackgroundSize = 320;

// Model values reach pixel arithmetic here; work it out wide and clamp, so no value of the
// model can overflow on its way to a (then clipped away) position.
int Px(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

QFont TextFont() {
  // Pixel size rather than points, so the clock looks the same whatever the screen's dpi.
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  // Whole pixels, as the old desktop drew small text: every glyph pixel is pure white on the
  // black box, with no grey edges blended in.
  font.setStyleStrategy(QFont::NoAntialias);
  // Hinting said outright (the light hinting the desktop gives at scale 1): left to Qt, it
  // changes with the desktop's scale, and so would the glyphs' pixels.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

// The two full-window pictures are drawn only when the menu or the help page is shown, and
// they have few colours: kept at one byte a pixel with an exact colour table, they take a
// quarter of the memory. A picture with more colours stays as it is.
QImage Compact(const QImage& picture) {
  if (picture.format() != QImage::Format_RGB32) return picture;
  // Pictures are painted in runs of one colour: the last colour seen answers most pixels, and
  // the short table the rest.
  QList<QRgb> table;
  QImage out(picture.size(), QImage::Format_Indexed8);
  QRgb last = 0;
  uchar lastIndex = 0;
  bool any = false;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    uchar* line = out.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      if (!any || in[x] != last) {
        qsizetype i = table.indexOf(in[x]);
        if (i < 0) {
          if (table.size() == 256) return picture;
          i = table.size();
          table.append(in[x]);
        }
        last = in[x];
        lastIndex = uchar(i);
        any = true;
      }
      line[x] = lastIndex;
    }
  }
  out.setColorTable(table);
  return out;
}

QImage WhitePicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

}  // namespace

Screen::Screen(PictureSource source) : source_(std::move(source)), font_(TextFont()) {
  backBuffer_ = WhitePicture(kBackBufferSize, kBackBufferSize);
  windowImage_ = WhitePicture(kWindowWidth, kWindowHeight);
  clockString_.reserve(clockText_.size());
}

void Screen::ReadPictures() const {
  picturesRead_ = true;
  const auto load = [this](const char* name) {
    return source_ ? source_(QString::fromLatin1(name)) : QImage();
  };
  pic_.MENU = Compact(load("MENU"));
  pic_.menuramka = load("menuramka");
  pic_.menuramkamaska = load("menuramkamaska");
  pic_.help = Compact(load("help"));
  pic_.shapka = load("shapka");
  pic_.kubok = load("kubok");
  pic_.kubokMaska = load("kubokMaska");
  pic_.bomber1 = load("bomber1");
  pic_.bomber1mask = load("bomber1mask");
  pic_.bomber2 = load("bomber2");
  pic_.bomber2mask = load("bomber2mask");
  pic_.bomba = load("bomba");
  pic_.bombamask = load("bombamask");
  pic_.fire = load("fire");
  // Only the background's top-left 320 x 320 is ever copied: the rest of its 400 x 400 is not
  // kept.
  const QImage fon = load("fon");
  pic_.fon = fon.copy(fon.rect() & QRect(0, 0, kBackgroundSize, kBackgroundSize));
  pic_.block = load("block");
  pic_.kirpich = load("kirpich");
  pic_.bonusB = load("bonusB");
  pic_.bonusF = load("bonusF");
  pic_.b1boom = load("b1boom");
  pic_.b1boomMask = load("b1boomMask");
  pic_.b2boom = load("b2boom");
  pic_.b2boomMask = load("b2boomMask");
}

void Screen::Present(const QRegion& region) {
  if (present_ && !region.isEmpty()) present_(region);
}

void Screen::LoadBanner(const char* name) {
  bannerBitmap_ = source_ ? source_(QString::fromLatin1(name)) : QImage();
}

QRegion Screen::CopyArenaToWindow() {
  return CopyChangedCells(windowImage_, 0, kArenaTop, backBuffer_, 0, 0, kArenaSize, kArenaSize, kTile);
}

void Screen::DrawHeader(const BattleState& battle) {
  CopyRect(windowImage_, 0, 0, pic().shapka, 0, 0, kWindowWidth, kStripH, RasterOp::Copy);
  clockOnWindow_ = false;

  // Trophies beyond the window's edge could not be seen anyway; the bound only keeps a
  // nonsense score from looping for ever.
  const int maxTrophies = kWindowWidth / 20 + 1;
  MaskedDraw(windowImage_, 4, 4, pic().bomber1, pic().bomber1mask, 0, 0, kWalkW, kWalkH);
  for (int k = 0; k < std::min<int32_t>(battle.players[0].wins, maxTrophies); ++k)
    MaskedDraw(windowImage_, 24 + 20 * k, 5, pic().kubok, pic().kubokMaska, 0, 0, kTrophyW, kTrophyH);
  MaskedDraw(windowImage_, 283, 4, pic().bomber2, pic().bomber2mask, 0, 0, kWalkW, kWalkH);
  for (int k = 0; k < std::min<int32_t>(battle.players[1].wins, maxTrophies); ++k)
    MaskedDraw(windowImage_, 263 - 20 * k, 5, pic().kubok, pic().kubokMaska, 0, 0, kTrophyW, kTrophyH);

  Present(kHeaderRect);
}

Screen::TileLook Screen::LookOf(const BattleState& battle, int r, int c) const {
  const int32_t code = battle.arena[r][c];
  switch (code) {
    case CellBomb:
    case CellBonusBomb:
    case CellBonusFire:
      // Bombs and bonuses blink in step: frame 0 while animTick is 0..4, frame 1 while 5..9.
      return {code, battle.animTick / 5, 0};
    case CellFire:
      return {code, battle.flames[r][c].timer, battle.flames[r][c].piece};
    case CellBlock:
    case CellBrick:
      return {code, 0, 0};
    default:
      return {CellEmpty, 0, 0};  // floor: the background shows
  }
}

void Screen::DrawTile(int r, int c, const TileLook& look) {
  const int x = kTile * c, y = kTile * r;
  switch (look.code) {
    case CellBlock:
      CopyRect(backBuffer_, x, y, pic().block, 0, 0, kTile, kTile, RasterOp::Copy);
      break;
    case CellBrick:
      CopyRect(backBuffer_, x, y, pic().kirpich, 0, 0, kTile, kTile, RasterOp::Copy);
      break;
    case CellBomb:
      MaskedDraw(backBuffer_, x, y, pic().bomba, pic().bombamask, Px(int64_t{kTile} * look.u), 0, kTile,
                 kTile);
      break;
    case CellFire:
      CopyRect(backBuffer_, x, y, pic().fire, Px(int64_t{kTile} * look.u), Px(int64_t{kTile} * look.v), kTile,
               kTile, RasterOp::Copy);
      break;
    case CellBonusBomb:
      CopyRect(backBuffer_, x, y, pic().bonusB, Px(int64_t{kTile} * look.u), 0, kTile, kTile, RasterOp::Copy);
      break;
    case CellBonusFire:
      CopyRect(backBuffer_, x, y, pic().bonusF, Px(int64_t{kTile} * look.u), 0, kTile, kTile, RasterOp::Copy);
      break;
    default:
      break;
  }
}

void Screen::SpritesOf(const BattleState& battle, std::vector<Sprite>& out) const {
  out.clear();
  // Player 2 over player 1, and the death bursts over both.
  const QImage* walk[2][2] = {{&pic().bomber1, &pic().bomber1mask}, {&pic().bomber2, &pic().bomber2mask}};
  for (int i = 0; i < 2; ++i) {
    const Player& p = battle.players[i];
    if (!p.alive) continue;
    // The tick turns a walk frame of 4 back into 0; should one ever arrive here, 0 is what
    // the figure shows.
    const int frame = p.frame == 4 ? 0 : p.frame;
    out.push_back({walk[i][0], walk[i][1], QRect(Px(int64_t{p.x} - 9), Px(int64_t{p.y} - 15), kWalkW, kWalkH),
                   QPoint(Px(int64_t{kWalkW} * frame), Px(int64_t{kWalkH} * p.facing))});
  }
  const QImage* death[2][2] = {{&pic().b1boom, &pic().b1boomMask}, {&pic().b2boom, &pic().b2boomMask}};
  for (int i = 0; i < 2; ++i) {
    const Player& p = battle.players[i];
    // The tick has already counted dying down for this frame: 11 shows the first frame.
    if (p.dying < 0 || p.dying >= kDeathFrames) continue;
    out.push_back({death[i][0], death[i][1],
                   QRect(Px(int64_t{p.x} - 10), Px(int64_t{p.y} - 15), kDeathW, kDeathH),
                   QPoint(kDeathW * (kDeathFrames - 1 - p.dying), 0)});
  }
}

void Screen::DrawFrame(const BattleState& battle) {
  const int last = std::clamp<int32_t>(battle.fieldMax, -1, kGridSize - 1);
  SpritesOf(battle, spritesNow_);

  // A tick moves two figures and changes a few tiles: only those tiles are composed again.
  // Anything the quick way could get wrong (a figure reaching past the tiles, the back buffer
  // drawn over by a banner or the menu) takes the whole way.
  const QRect tiles(0, 0, kTile * (last + 1), kTile * (last + 1));
  bool whole = !composedValid_ || last != composedLast_ || last < 0;
  for (const auto* list : {&spritesBefore_, &spritesNow_})
    for (const Sprite& sprite : *list) whole = whole || !tiles.contains(sprite.target);

  std::array<std::array<bool, kGridSize>, kGridSize> dirty{};
  if (whole) {
    CopyRect(backBuffer_, 0, 0, pic().fon, 0, 0, kBackgroundSize, kBackgroundSize, RasterOp::Copy);
  } else {
    for (const auto* list : {&spritesBefore_, &spritesNow_}) {
      for (const Sprite& sprite : *list) {
        const QRect& t = sprite.target;
        for (int r = t.top() / kTile; r <= t.bottom() / kTile; ++r)
          for (int c = t.left() / kTile; c <= t.right() / kTile; ++c) dirty[r][c] = true;
      }
    }
  }
  for (int c = 0; c <= last; ++c) {
    for (int r = 0; r <= last; ++r) {
      const TileLook look = LookOf(battle, r, c);
      if (!whole) {
        if (look != composed_[r][c]) dirty[r][c] = true;
        if (!dirty[r][c]) continue;
        CopyRect(backBuffer_, kTile * c, kTile * r, pic().fon, kTile * c, kTile * r, kTile, kTile,
                 RasterOp::Copy);
      }
      DrawTile(r, c, look);
      composed_[r][c] = look;
    }
  }
  for (const Sprite& sprite : spritesNow_) {
    MaskedDraw(backBuffer_, sprite.target.x(), sprite.target.y(), *sprite.picture, *sprite.mask,
               sprite.source.x(), sprite.source.y(), sprite.target.width(), sprite.target.height());
  }
  composedValid_ = true;
  composedLast_ = last;
  spritesBefore_.swap(spritesNow_);

  if (whole) {
    Present(CopyArenaToWindow());
  } else {
    QRegion changed;
    for (int r = 0; r <= last; ++r) {
      for (int c = 0; c <= last; ++c) {
        if (!dirty[r][c]) continue;
        const int x = kTile * c, y = kTile * r;
        // A tile under a figure that stood still comes out as it was: it is not presented.
        changed += CopyChangedCells(windowImage_, x, kArenaTop + y, backBuffer_, x, y, kTile, kTile, kTile);
      }
    }
    Present(changed.intersected(kArenaRect));
  }
  DrawClock(battle.clockMinutes, battle.clockSeconds);
}

void Screen::DrawClock(int32_t minutes, int32_t seconds) {
  // " M:SS ", formatted without touching the heap. Two 11-character numbers and four
  // separators always fit.
  std::array<char, 32> text{};
  char* out = text.data();
  char* const end = text.data() + text.size();
  const auto put = [&](char c) {
    if (out < end) *out++ = c;
  };
  const auto number = [&](int32_t v) {
    const auto r = std::to_chars(out, end, v);
    if (r.ec == std::errc()) out = r.ptr;
  };
  put(' ');
  number(minutes);
  put(':');
  if (seconds < 10) put('0');
  number(seconds);
  put(' ');
  const int length = int(out - text.data());

  const bool same =
      length == clockLength_ && std::memcmp(text.data(), clockText_.data(), size_t(length)) == 0;
  if (!same) {
    clockText_ = text;
    clockLength_ = length;
    clockString_ = QString::fromLatin1(text.data(), length);
    RenderText(clockString_, clockBox_);
  } else if (clockOnWindow_) {
    return;  // the window shows exactly this already
  }
  CopyRect(windowImage_, kClockX, kClockY, clockBox_, 0, 0, clockBox_.width(), clockBox_.height(),
           RasterOp::Copy);
  clockOnWindow_ = true;
  Present(QRect(kClockX, kClockY, clockBox_.width(), clockBox_.height()).intersected(kWholeWindow));
}

const QFontMetrics& Screen::Metrics() const {
  if (!metrics_) metrics_.emplace(font_);
  return *metrics_;
}

void Screen::WarmUpText() {
  QImage scratch;
  RenderText(QStringLiteral(" 5:00 "), scratch);
}

void Screen::RenderText(const QString& text, QImage& box) const {
  const QFontMetrics& metrics = Metrics();
  const QSize size(metrics.horizontalAdvance(text), metrics.height());
  if (size.isEmpty()) {
    box = QImage();
    return;
  }
  if (box.size() != size) box = QImage(size, QImage::Format_RGB32);
  // The box of the character cells first, then the glyphs over it.
  box.fill(Qt::black);
  QPainter painter(&box);
  painter.setFont(font_);
  painter.setPen(QColor(255, 255, 255));
  painter.drawText(0, metrics.ascent(), text);
}

QRect Screen::DrawText(int x, int y, const QString& text) {
  QImage box;
  RenderText(text, box);
  if (box.isNull()) return {};
  CopyRect(windowImage_, x, y, box, 0, 0, box.width(), box.height(), RasterOp::Copy);
  const QRect changed = QRect(x, y, box.width(), box.height()).intersected(kWholeWindow);
  if (changed.intersects(QRect(kClockX, kClockY, clockBox_.width(), clockBox_.height())))
    clockOnWindow_ = false;
  if (changed.intersects(kArenaRect))
    composedValid_ = false;  // the arena on the window is no longer the frame
  return changed;
}

void Screen::DrawRoundBanner(int band) {
  LoadBanner("winRaund");
  composedValid_ = false;
  CopyRect(backBuffer_, 0, 130, bannerBitmap_, 0, Px(int64_t{kBannerBandH} * band), kArenaSize, kBannerBandH,
           RasterOp::Copy);
  Present(CopyArenaToWindow());
}

void Screen::DrawPauseBanner() {
  LoadBanner("pausa");
  composedValid_ = false;
  CopyRect(backBuffer_, 0, 135, bannerBitmap_, 0, 0, kArenaSize, kStripH, RasterOp::Copy);
  Present(CopyArenaToWindow());
}

void Screen::Menuha(MenuPicture picture, int32_t menuItem) {
  const QImage screen = ToScreenFormat(picture == MenuPicture::Menu ? pic().MENU : pic().help);
  CopyRect(backBuffer_, 0, 0, screen, 0, 0, kWindowWidth, kWindowHeight, RasterOp::Copy);
  composedValid_ = false;
  MaskedDraw(backBuffer_, 101, Px(90 + 30 * int64_t{menuItem}), pic().menuramka, pic().menuramkamaska, 0, 0,
             kMenuFrameW, kMenuFrameH);
  // Every menu carries its notes, the first one too: what lies under a battle's bottom strip
  // must not depend on when the fonts were looked up.
  DrawFooterNotes(backBuffer_);
  const QRegion changed =
      CopyChangedCells(windowImage_, 0, 0, backBuffer_, 0, 0, kWindowWidth, kWindowHeight, kTile);
  clockOnWindow_ = false;
  Present(changed);
}

}  // namespace zemblox

namespace zemblox {

void Screen::SetFooterNotes(const QString& left, const QString& right) {
  footerLeft_ = left;
  footerRight_ = right;
}

void Screen::DrawFooterNotes(QImage& target) const {
  if (footerLeft_.isEmpty() && footerRight_.isEmpty()) return;
  // The footer's middle carries the version, the ends are bare ground.
  constexpr int kFooterBaseline = 358, kMargin = 4;
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPixelSize(10);
  font.setStyleStrategy(QFont::NoAntialias);  // whole pixels, crisp at every zoom
  // Hinting said outright: left to Qt, it changes with the desktop's scale, and so would these
  // pixels.
  font.setHintingPreference(QFont::PreferFullHinting);
  const QFontMetrics metrics(font);
  QPainter painter(&target);
  painter.setFont(font);
  painter.setPen(QColor(96, 112, 176));
  painter.drawText(kMargin, kFooterBaseline, footerLeft_);
  painter.drawText(kWindowWidth - kMargin - metrics.horizontalAdvance(footerRight_), kFooterBaseline,
                   footerRight_);
}

}  // namespace zemblox
