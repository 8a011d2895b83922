// One battle tick's drawing on a busy arena, beside a plain memcpy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <memory>
#include <vector>

#include "render/screen.h"

namespace {

using namespace zemblox;

// The game's own pictures when they are built in; otherwise flat pictures of the same sizes,
// which cost the same to copy.
PictureSource Pictures() {
  if (QFile::exists(QStringLiteral(":/assets/fon.bmp"))) return BuiltInPictures();
  return [](const QString& name) {
    static const QHash<QString, QSize> sizes = {
        {"MENU", {304, 364}},     {"menuramka", {108, 29}},  {"menuramkamaska", {108, 29}},
        {"help", {304, 364}},     {"shapka", {304, 31}},     {"kubok", {15, 21}},
        {"kubokMaska", {15, 21}}, {"bomber1", {68, 88}},     {"bomber1mask", {68, 88}},
        {"bomber2", {68, 88}},    {"bomber2mask", {68, 88}}, {"bomba", {32, 16}},
        {"bombamask", {32, 16}},  {"fire", {224, 128}},      {"fon", {400, 400}},
        {"block", {16, 16}},      {"kirpich", {16, 16}},     {"bonusB", {32, 16}},
        {"bonusF", {32, 16}},     {"b1boom", {240, 22}},     {"b1boomMask", {240, 22}},
        {"b2boom", {240, 22}},    {"b2boomMask", {240, 22}}, {"pausa", {304, 31}},
        {"winRaund", {304, 147}}};
    QImage img(sizes.value(name), QImage::Format_RGB32);
    img.fill(name.contains("ask") ? Qt::black : QColor(52, 108, 108));
    return img;
  };
}

// Every free cell of the playfield holds something: bricks, bombs, flames of every piece and
// age, bonuses; player 1 walks, player 2 is in its death burst.
Battle BusyArena() {
  Battle b([](int32_t) { return 0; }, nullptr);
  b.fieldMax = 18;
  const int32_t cycle[] = {CellBrick, CellBomb,      CellFire,  CellBonusBomb,
                           CellFire,  CellBonusFire, CellBrick, CellFire};
  int k = 0;
  for (int r = 0; r <= 18; ++r) {
    for (int c = 0; c <= 18; ++c) {
      if (r == 0 || c == 0 || r == 18 || c == 18 || (r % 2 == 0 && c % 2 == 0)) {
        b.arena[r][c] = CellBlock;
        continue;
      }
      b.arena[r][c] = cycle[k % 8];
      b.flames[r][c] = FlameSlot{k % 14, k % 8, 0};
      ++k;
    }
  }
  b.players[0] = Player{};
  b.players[0].alive = true;
  b.players[0].x = 120;
  b.players[0].y = 90;
  b.players[0].frame = 2;
  b.players[0].facing = 3;
  b.players[0].dying = -1;
  b.players[1] = Player{};
  b.players[1].x = 200;
  b.players[1].y = 200;
  b.players[1].dying = 6;
  b.animTick = 7;
  b.clockMinutes = 3;
  b.clockSeconds = 41;
  return b;
}

// The bytes one frame writes: background, tiles, figures, and the arena copied to the window.
size_t FrameBytes(const Battle& b) {
  size_t pixels = 320 * 320 + 304 * 304 + 17 * 22 + 20 * 22;
  for (int r = 0; r <= 18; ++r)
    for (int c = 0; c <= 18; ++c)
      if (b.arena[r][c] != CellEmpty) pixels += 16 * 16;
  return pixels * 4;
}

struct Fixture {
  Fixture() : screen(Pictures()), battle(BusyArena()) {
    screen.SetPresent([](const QRegion&) {});
    screen.DrawFrame(battle);  // the clock is rendered once, as on every tick but one a second
  }
  Screen screen;
  Battle battle;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// A tick in which the figures stand still: only the tiles under them are composed again.
void BM_DrawFrame(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.screen.DrawFrame(f.battle);
    benchmark::DoNotOptimize(f.screen.windowImage().constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFrame);

// The whole arena composed again, as after a banner.
void BM_DrawFrameWhole(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.screen.ForgetComposedFrame();
    f.screen.DrawFrame(f.battle);
    benchmark::DoNotOptimize(f.screen.windowImage().constBits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes(f.battle)));
}
BENCHMARK(BM_DrawFrameWhole);

// The tick on which the clock shows a new second: the text is rendered anew.
void BM_DrawFrameNewSecond(benchmark::State& state) {
  Fixture& f = Shared();
  Battle b = f.battle;
  for (auto _ : state) {
    b.clockSeconds = b.clockSeconds == 41 ? 40 : 41;
    f.screen.DrawFrame(b);
    benchmark::DoNotOptimize(f.screen.windowImage().constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawFrameNewSecond);

// What the game does before its first picture: every picture read from the built-in files and
// made ready to draw, and the menu drawn. Beside it, the bare reading of one full-window picture.
void BM_ScreenFirstMenu(benchmark::State& state) {
  for (auto _ : state) {
    Screen screen(Pictures());
    screen.Menuha(MenuPicture::Menu, 1);
    benchmark::DoNotOptimize(screen.windowImage().constBits());
  }
}
BENCHMARK(BM_ScreenFirstMenu)->Unit(benchmark::kMillisecond);

void BM_ReadOneWindowPicture(benchmark::State& state) {
  const PictureSource source = Pictures();
  for (auto _ : state) {
    QImage menu = source(QStringLiteral("MENU"));
    benchmark::DoNotOptimize(menu.constBits());
  }
}
BENCHMARK(BM_ReadOneWindowPicture)->Unit(benchmark::kMillisecond);

// The baseline: memcpy of as many bytes as a frame writes.
void BM_PlainCopy(benchmark::State& state) {
  const size_t bytes = FrameBytes(Shared().battle);
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PlainCopy);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no window is ever shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
