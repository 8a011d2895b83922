#include "render/pictures.h"

#include <QImageReader>
#include <memory>

#include "assets/asset_lookup.h"

namespace zemblox {

PictureFolder::PictureFolder(const QString& folder) : folder_(folder) {}

QImage PictureFolder::Load(const QString& name) const {
  const QString path = FindIgnoringCase(folder_, name, QStringLiteral("bmp"));
  if (path.isEmpty()) return {};
  // Read as BMP and nothing else: left to guess, the reader would load every image format
  // plugin of the system (JPEG, GIF, ...) to ask it first, and they would stay in memory for
  // the whole run.
  QImageReader reader(path, "bmp");
  reader.setAutoDetectImageFormat(false);
  return ToScreenFormat(reader.read());
}

PictureSource BuiltInPictures() {
  auto folder = std::make_shared<PictureFolder>(QStringLiteral(":/assets"));
  return [folder](const QString& name) { return folder->Load(name); };
}

QImage ToScreenFormat(const QImage& picture) {
  if (picture.isNull()) return {};
  if (picture.format() == QImage::Format_RGB32) return picture;
  return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace zemblox
