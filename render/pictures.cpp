/*
 * Turns a picture name into an RGB32 image: the folder finds the file whatever its letter case,
 * the reader decodes it strictly as BMP, and the result is converted once; the built-in source
 * wraps one shared folder in a function.
 */
#include "render/pictures.h"

#include <QImageReader>
#include <memory>

#include "assets/asset_lookup.h"

namespace zemblox {

PictureFolder::PictureFolder(const QString& folder) : folder_(folder) {}

QImage PictureFolder::Load(const QString& name) const {
  const QString path = FindIgnoringCase(folder_, name, QStringLiteral("bmp"));
  // No matching file gives an empty picture.
  if (path.isEmpty()) return {};
  return ToScreenFormat(ReadImageAs(path, "bmp"));
}

QImage ReadImageAs(const QString& path, const char* format) {
  QImageReader reader(path, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

PictureSource BuiltInPictures() {
  // Every copy of the returned function shares this one folder.
  auto folder = std::make_shared<PictureFolder>(QStringLiteral(":/assets"));
  return [folder](const QString& name) { return folder->Load(name); };
}

QImage ToScreenFormat(const QImage& picture) {
  if (picture.isNull()) return {};
  // Already in screen format: returned without converting.
  if (picture.format() == QImage::Format_RGB32) return picture;
  return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace zemblox
