#include "asset_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zemblox {

QString assetPath(const QString& name) {
  if (name.isEmpty()) return {};
  const QDir dir(QStringLiteral(":/assets"));
  const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
  for (const QString& entry : entries) {
    if (QFileInfo(entry).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
      return dir.filePath(entry);
  }
  return {};
}

QByteArray assetBytes(const QString& name) {
  const QString path = assetPath(name);
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace zemblox
