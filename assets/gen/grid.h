#pragma once

// Hand-drawn pixel grids. A grid file (art/*.txt) holds palettes and grids:
//
//   palette NAME            a palette: one symbol per line, then one or three colours
//   o 16161e                  flat colour
//   h ffffff d0d8e8 8890a8    light, middle, dark: shaded by the light from the top left
//
//   grid NAME               a grid: rows of symbols up to the next blank line,
//   ..oooo..                  '.' is empty (no figure); every row has the same width
//
// '#' starts a comment when it is the first character of a line.

#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace assetgen {

struct Palette {
  std::map<char, std::vector<QRgb>> tones;  // one flat colour, or light/middle/dark
};

struct Grid {
  int width = 0;
  int height = 0;
  std::vector<std::string> rows;
  char at(int x, int y) const { return rows[size_t(y)][size_t(x)]; }
};

class ArtBook {
 public:
  // Reads every *.txt in dir, in name order. Throws std::runtime_error on a malformed file.
  static ArtBook load(const QString& dir);

  const Grid& grid(const std::string& name) const;
  const Palette& palette(const std::string& name) const;

 private:
  std::map<std::string, Grid> grids_;
  std::map<std::string, Palette> palettes_;
};

// A picture made of symbols, composed from grids before colours are chosen, so that
// shading sees the whole figure (head and body together, mirrored views included).
class SymbolCanvas {
 public:
  SymbolCanvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  char at(int x, int y) const;  // '.' outside
  void set(int x, int y, char symbol);
  // Lays grid over the canvas with its top-left at (x, y); '.' leaves the canvas as it is.
  void stamp(const Grid& grid, int x, int y, bool mirrored = false);
  // Colours the figure; pixels without a symbol get `empty`. Shaded symbols are lit where
  // the pixel above or to the left is another symbol, darkened where the pixel below or to
  // the right is, which keeps one light source even on mirrored views.
  QImage render(const Palette& palette, QRgb empty) const;
  // White where any symbol is, black elsewhere.
  QImage silhouette() const;

 private:
  int width_, height_;
  std::vector<char> cells_;
};

}  // namespace assetgen
