/*
 * Parses the art text files into named palettes and grids, and composes symbol canvases that get
 * colours only when rendered. ArtBook::load reads each file line by line with a three-state mode:
 * outside a section, in a palette, or in a grid. A blank line closes the current section. grid()
 * and palette() look entries up by name and throw when the name is absent. A SymbolCanvas holds
 * one char per pixel; stamp lays grids onto it, render maps symbols to colours with shading taken
 * from neighbouring pixels, and silhouette gives the mask. Every parse error throws
 * std::runtime_error as "path:line: reason".
 */
#include "assets/gen/grid.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace assetgen {
namespace {

// Being [[noreturn]] lets the parser call it in an if without any fall-through code after it.
[[noreturn]] void fail(const QString& file, int line, const std::string& why) {
  throw std::runtime_error(file.toStdString() + ":" + std::to_string(line) + ": " + why);
}

// Splits on runs of spaces and tabs; leading, trailing and repeated separators never yield empty
// words, e.g. "  o   ffffff" gives {"o", "ffffff"}.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

QRgb parseHex(const std::string& word, const QString& file, int line) {
  if (word.size() != 6) fail(file, line, "colour must be 6 hex digits: " + word);
  bool ok = false;
  const uint value = QString::fromStdString(word).toUInt(&ok, 16);
  if (!ok) fail(file, line, "bad colour: " + word);
  // The top byte of the six digits becomes red, the middle byte green and the low byte blue; qRgb
  // makes the colour opaque.
  return qRgb(int(value >> 16) & 0xff, int(value >> 8) & 0xff, int(value) & 0xff);
}

}  // namespace

ArtBook ArtBook::load(const QString& dir) {
  ArtBook book;
  const QDir folder(dir);
  const QStringList files = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  // A folder with no .txt files is an error rather than an empty book.
  if (files.isEmpty()) throw std::runtime_error("no art files in " + dir.toStdString());
  for (const QString& name : files) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The mode and the section pointers are declared per file, so a section never carries over
    // into the next file.
    enum { None, InPalette, InGrid } mode = None;
    Palette* palette = nullptr;
    Grid* grid = nullptr;
    std::string gridName;
    for (int n = 0; n < lines.size(); ++n) {
      std::string line = lines[n].toStdString();
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      // A comment line leaves the mode unchanged, so a comment inside a grid or palette does not
      // close it.
      if (!line.empty() && line[0] == '#') continue;
      if (line.empty()) {
        // A grid header followed directly by a blank line is an error; a palette with no entries
        // is accepted.
        if (mode == InGrid && grid->rows.empty()) fail(path, n + 1, "empty grid " + gridName);
        mode = None;
        continue;
      }
      const std::vector<std::string> words = splitWords(line);
      if (mode == None) {
        if (words.size() != 2) fail(path, n + 1, "expected 'palette NAME' or 'grid NAME'");
        if (words[0] == "palette") {
          if (book.palettes_.count(words[1])) fail(path, n + 1, "palette defined twice: " + words[1]);
          // operator[] creates the entry; the pointer stays valid while other names are added,
          // because std::map never moves its nodes.
          palette = &book.palettes_[words[1]];
          mode = InPalette;
        } else if (words[0] == "grid") {
          if (book.grids_.count(words[1])) fail(path, n + 1, "grid defined twice: " + words[1]);
          gridName = words[1];
          grid = &book.grids_[words[1]];
          mode = InGrid;
        } else {
          fail(path, n + 1, "unknown section " + words[0]);
        }
      } else if (mode == InPalette) {
        // '.' is reserved for empty pixels, so it cannot be given a colour.
        if (words[0].size() != 1 || words[0] == ".") fail(path, n + 1, "bad symbol " + words[0]);
        // Two words means one flat tone; four words means light, middle and dark.
        if (words.size() != 2 && words.size() != 4) fail(path, n + 1, "give one or three colours");
        std::vector<QRgb> tones;
        for (size_t k = 1; k < words.size(); ++k) tones.push_back(parseHex(words[k], path, n + 1));
        // A symbol repeated within a palette silently replaces its earlier tones.
        palette->tones[words[0][0]] = tones;
      } else {
        // The whole line must be one word, so a row with any space or tab, including leading ones,
        // is rejected.
        if (words.size() != 1 || words[0].size() != line.size())
          fail(path, n + 1, "grid rows have no spaces");
        // The first row sets the width, and every later row must match it.
        if (!grid->rows.empty() && int(line.size()) != grid->width)
          fail(path, n + 1, "row width differs in grid " + gridName);
        grid->width = int(line.size());
        grid->rows.push_back(line);
        grid->height = int(grid->rows.size());
      }
    }
  }
  return book;
}

const Grid& ArtBook::grid(const std::string& name) const {
  const auto it = grids_.find(name);
  if (it == grids_.end()) throw std::runtime_error("no grid named " + name);
  return it->second;
}

const Palette& ArtBook::palette(const std::string& name) const {
  const auto it = palettes_.find(name);
  if (it == palettes_.end()) throw std::runtime_error("no palette named " + name);
  return it->second;
}

SymbolCanvas::SymbolCanvas(int width, int height)
    : width_(width), height_(height), cells_(size_t(width * height), '.') {}

char SymbolCanvas::at(int x, int y) const {
  // Reads outside the canvas return '.', so render treats the border as a different symbol and
  // lights or shades edge pixels.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return '.';
  return cells_[size_t(y * width_ + x)];
}

void SymbolCanvas::set(int x, int y, char symbol) {
  // Writes outside the canvas are dropped, so a stamp may overhang the edges.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[size_t(y * width_ + x)] = symbol;
}

void SymbolCanvas::stamp(const Grid& grid, int x, int y, bool mirrored) {
  for (int gy = 0; gy < grid.height; ++gy)
    for (int gx = 0; gx < grid.width; ++gx) {
      // When mirrored, columns are read right to left but written left to right; with width 17, gx
      // 0 reads column 16.
      const char s = grid.at(mirrored ? grid.width - 1 - gx : gx, gy);
      if (s != '.') set(x + gx, y + gy, s);
    }
}

QImage SymbolCanvas::render(const Palette& palette, QRgb empty) const {
  QImage image(width_, height_, QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const char s = at(x, y);
      if (s == '.') {
        image.setPixel(x, y, empty);
        continue;
      }
      const auto it = palette.tones.find(s);
      if (it == palette.tones.end())
        throw std::runtime_error(std::string("symbol without colour: ") + s);
      const std::vector<QRgb>& tones = it->second;
      QRgb colour = tones[0];
      if (tones.size() == 3) {
        const bool lit = at(x, y - 1) != s || at(x - 1, y) != s;
        const bool shaded = at(x, y + 1) != s || at(x + 1, y) != s;
        // Lit wins over shaded: a one-pixel stroke whose neighbours all differ gets the light
        // tone. A pixel whose upper and left neighbours match but whose lower neighbour differs
        // gets the dark tone, and one surrounded by its own symbol gets the middle tone.
        colour = lit ? tones[0] : shaded ? tones[2] : tones[1];
      }
      image.setPixel(x, y, colour);
    }
  return image;
}

QImage SymbolCanvas::silhouette() const {
  QImage image(width_, height_, QImage::Format_RGB32);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      image.setPixel(x, y, at(x, y) == '.' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  return image;
}

}  // namespace assetgen
