#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// 8-bit pictures with one full 256-entry palette shared by all of them (Qt writes a 4-bit
// file for 16 colours or fewer, which the game must not get). Exact when the pictures have
// at most 256 colours together; otherwise the colours in `keep` stay exact and the rest are
// reduced by a median cut, the same way for every picture, so what they share looks alike.
std::vector<QImage> toIndexed8(const std::vector<QImage>& images, const std::vector<QRgb>& keep = {});

// A masked pair from a figure and its silhouette (white = figure): the sprite keeps the
// figure's colours and is pure white elsewhere; the mask is the silhouette itself.
struct MaskedPair {
  QImage sprite;
  QImage mask;
};
MaskedPair maskedPair(const QImage& figure, const QImage& silhouette);

// Collects the files of one run; nothing reaches the folder until writeAll, so a run that
// fails half-way leaves the folder as it was.
class Output {
 public:
  explicit Output(QString dir) : dir_(std::move(dir)) {}

  void bmp8(const QString& name, const QImage& image, const std::vector<QRgb>& keep = {});
  void bmp8Indexed(const QString& name, const QImage& indexed);  // already 8-bit (toIndexed8)
  void bmp24(const QString& name, const QImage& image);
  void masked8(const QString& sprite, const QString& mask, const MaskedPair& pair);
  void png(const QString& name, const QImage& image);
  void raw(const QString& fileName, const QByteArray& bytes);

  void writeAll() const;

  // Every picture made so far, in order, for the contact sheet.
  const std::vector<std::pair<QString, QImage>>& pictures() const { return pictures_; }

 private:
  void add(const QString& fileName, const QByteArray& bytes);
  QString dir_;
  std::vector<std::pair<QString, QByteArray>> files_;
  std::vector<std::pair<QString, QImage>> pictures_;
};

}  // namespace assetgen
