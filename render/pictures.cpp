#include "pictures.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace zemblox {

PictureFolder::PictureFolder(const QString& folder) {
  const QDir dir(folder);
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable);
  for (const QFileInfo& file : files) {
    if (file.suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0) continue;
    pathByLowerName_.insert(file.completeBaseName().toLower(), file.filePath());
  }
}

QImage PictureFolder::Load(const QString& name) const {
  const auto it = pathByLowerName_.constFind(name.toLower());
  if (it == pathByLowerName_.constEnd()) return {};
  return ToScreenFormat(QImage(it.value()));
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
