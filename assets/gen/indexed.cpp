/*
 * Converts pictures into 8-bit indexed form sharing one palette, builds masked sprite pairs, and
 * holds encoded files in memory until writeAll. toIndexed8 counts every colour across all the
 * input pictures. It takes them as they are when there are at most 256, and otherwise keeps the
 * chosen colours and reduces the rest with a median cut. Each colour then maps to its nearest
 * palette entry by a weighted distance. Output's picture methods encode into memory and record
 * both the bytes and a decoded copy; writeAll is the only step that touches the disk.
 */
#include "assets/gen/indexed.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace assetgen {
namespace {

struct Entry {
  // An Entry is one distinct colour with its pixel count over all pictures; the count weights both
  // the choice of split and the mean colour.
  QRgb colour;
  long count;
};

// Channel 0 is red, 1 is green, and any other value is blue.
int channel(QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); }

// Median cut: split the box with the widest channel range (weighted by its pixel count)
// at the pixel median, until there are `wanted` boxes; each box becomes its mean colour.
std::vector<QRgb> medianCut(std::vector<Entry> entries, int wanted) {
  struct Box {
    // A half-open range into entries. Sorting happens only inside a box, so the boxes stay
    // contiguous and disjoint.
    size_t begin, end;
  };
  auto rangeOf = [&](const Box& b, int k) {
    int lo = 255, hi = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      lo = std::min(lo, channel(entries[i].colour, k));
      hi = std::max(hi, channel(entries[i].colour, k));
    }
    return hi - lo;
  };
  std::vector<Box> boxes{{0, entries.size()}};
  while (int(boxes.size()) < wanted) {
    int best = -1, bestChannel = 0;
    long bestScore = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      // A box holding a single colour cannot be split.
      if (boxes[b].end - boxes[b].begin < 2) continue;
      long count = 0;
      for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) count += entries[i].count;
      for (int k = 0; k < 3; ++k) {
        // For example, a range of 200 over 10 pixels scores 2000 and loses to a range of 50 over
        // 100 pixels, which scores 5000.
        const long score = long(rangeOf(boxes[b], k)) * count;
        if (score > bestScore) {
          bestScore = score;
          best = int(b);
          bestChannel = k;
        }
      }
    }
    // When no box has a nonzero score, the loop stops with fewer colours than wanted.
    if (best < 0) break;
    Box box = boxes[size_t(best)];
    std::sort(entries.begin() + long(box.begin), entries.begin() + long(box.end),
              [&](const Entry& a, const Entry& b) {
                const int ca = channel(a.colour, bestChannel), cb = channel(b.colour, bestChannel);
                // Ties are broken by the whole colour value, so the order, and therefore the
                // palette, is the same on every run.
                return ca != cb ? ca < cb : a.colour < b.colour;
              });
    long total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += entries[i].count;
    long seen = 0;
    // The cut falls after the first entry where the running count reaches half, and at most at end
    // - 1, so both halves are non-empty. For counts 1, 1, 8, half is never reached and the cut
    // lands at 2, leaving the heavy colour alone.
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      seen += entries[i].count;
      cut = i + 1;
      if (seen * 2 >= total) break;
    }
    boxes[size_t(best)] = {box.begin, cut};
    boxes.push_back({cut, box.end});
  }
  std::vector<QRgb> palette;
  for (const Box& b : boxes) {
    double sum[3] = {0, 0, 0};
    long count = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int k = 0; k < 3; ++k) sum[k] += double(channel(entries[i].colour, k)) * double(entries[i].count);
      count += entries[i].count;
    }
    // The mean is weighted by pixel counts and rounded to the nearest integer.
    palette.push_back(qRgb(int(sum[0] / double(count) + 0.5), int(sum[1] / double(count) + 0.5),
                           int(sum[2] / double(count) + 0.5)));
  }
  return palette;
}

int distance(QRgb a, QRgb b) {
  const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
  // Squared channel differences are weighted 3, 4 and 2, so a change in green counts the most.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

std::vector<QImage> toIndexed8(const std::vector<QImage>& sources, const std::vector<QRgb>& keep) {
  std::vector<QImage> images;
  std::map<QRgb, long> counts;
  for (const QImage& source : sources) {
    images.push_back(source.convertToFormat(QImage::Format_RGB32));
    const QImage& image = images.back();
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // Keys are made opaque, the same way the kept colours and the later lookup form them.
      for (int x = 0; x < image.width(); ++x) ++counts[line[x] | 0xff000000u];
    }
  }
  std::vector<QRgb> palette;
  if (counts.size() <= 256) {
    // std::map iterates in ascending order, so an exact palette is sorted by colour value.
    for (const auto& [colour, count] : counts) palette.push_back(colour);
  } else {
    std::set<QRgb> kept;
    for (QRgb c : keep) kept.insert(c | 0xff000000u);
    std::vector<Entry> rest;
    for (const auto& [colour, count] : counts)
      if (!kept.count(colour)) rest.push_back({colour, count});
    // The kept colours come first in ascending order, and each takes a slot even when no picture
    // uses it.
    palette.assign(kept.begin(), kept.end());
    const std::vector<QRgb> reduced = medianCut(rest, 256 - int(palette.size()));
    palette.insert(palette.end(), reduced.begin(), reduced.end());
  }
  std::map<QRgb, int> index;
  for (const auto& [colour, count] : counts) {
    int best = 0;
    for (size_t i = 0; i < palette.size(); ++i)
      if (distance(colour, palette[i]) < distance(colour, palette[size_t(best)])) best = int(i);
    index[colour] = best;
  }
  QList<QRgb> table(palette.begin(), palette.end());
  while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
  std::vector<QImage> out;
  for (const QImage& image : images) {
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      uchar* dst = indexed.scanLine(y);
      // The BMP writer copies whole scanlines, padding included: it must not be left as
      // whatever the allocator handed out, or two runs would differ.
      std::memset(dst, 0, size_t(indexed.bytesPerLine()));
      for (int x = 0; x < image.width(); ++x) dst[x] = uchar(index[line[x] | 0xff000000u]);
    }
    out.push_back(indexed);
  }
  return out;
}

MaskedPair maskedPair(const QImage& figure, const QImage& silhouette) {
  MaskedPair pair{figure.convertToFormat(QImage::Format_RGB32), silhouette.convertToFormat(QImage::Format_RGB32)};
  for (int y = 0; y < pair.mask.height(); ++y)
    for (int x = 0; x < pair.mask.width(); ++x) {
      // A pixel is inside only when it is exactly white; grey or any other colour becomes black in
      // the mask, and the sprite there becomes white.
      const bool inside = (pair.mask.pixel(x, y) & 0xffffff) == 0xffffff;
      pair.mask.setPixel(x, y, inside ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      if (!inside) pair.sprite.setPixel(x, y, qRgb(255, 255, 255));
    }
  return pair;
}

void Output::bmp8(const QString& name, const QImage& image, const std::vector<QRgb>& keep) {
  // With a single picture, the palette is built from that picture's colours alone.
  bmp8Indexed(name, toIndexed8({image}, keep).front());
}

void Output::bmp8Indexed(const QString& name, const QImage& indexed) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding fails before anything is added, so a failed picture leaves no file and no
  // contact-sheet entry.
  if (!indexed.save(&buffer, "BMP")) throw std::runtime_error("cannot encode " + name.toStdString());
  add(name + ".bmp", bytes);
  // The RGB copy is taken from the indexed image, so the contact sheet shows the reduced colours.
  pictures_.emplace_back(name, indexed.convertToFormat(QImage::Format_RGB32));
}

void Output::bmp24(const QString& name, const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  if (!rgb.save(&buffer, "BMP")) throw std::runtime_error("cannot encode " + name.toStdString());
  add(name + ".bmp", bytes);
  pictures_.emplace_back(name, rgb);
}

void Output::masked8(const QString& sprite, const QString& mask, const MaskedPair& pair) {
  bmp8(sprite, pair.sprite);
  bmp8(mask, pair.mask);
}

void Output::png(const QString& name, const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode " + name.toStdString());
  add(name + ".png", bytes);
  pictures_.emplace_back(name, image);
}

// The name is used exactly as given, with no extension added and no entry in pictures().
void Output::raw(const QString& fileName, const QByteArray& bytes) { add(fileName, bytes); }

void Output::add(const QString& fileName, const QByteArray& bytes) { files_.emplace_back(fileName, bytes); }

void Output::writeAll() const {
  if (!QDir().mkpath(dir_)) throw std::runtime_error("cannot create " + dir_.toStdString());
  for (const auto& [fileName, bytes] : files_) {
    QFile file(QDir(dir_).filePath(fileName));
    // Files are written in the order they were added; a name containing folders gets those folders
    // created first.
    if (!QDir().mkpath(QFileInfo(file.fileName()).absolutePath()))
      throw std::runtime_error("cannot create the folder of " + file.fileName().toStdString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      throw std::runtime_error("cannot write " + file.fileName().toStdString());
  }
}

}  // namespace assetgen
