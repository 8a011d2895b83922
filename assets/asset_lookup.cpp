/*
 * Finds files by name while ignoring letter case. It scans a folder and returns the first file
 * whose base name and extension match; assetPath applies this to the resource folder, and
 * assetBytes reads the file it finds.
 */
#include "assets/asset_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zemblox {

QString FindIgnoringCase(const QString& folder, const QString& name, const QString& extension) {
  if (name.isEmpty()) return {};
  const QDir dir(folder);
  // The list is sorted by QDir's name order, so when names differ only in case, the same file
  // always wins.
  const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    if (file.completeBaseName().compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!extension.isEmpty() && file.suffix().compare(extension, Qt::CaseInsensitive) != 0) continue;
    return file.filePath();
  }
  return {};
}

QString assetPath(const QString& name) { return FindIgnoringCase(QStringLiteral(":/assets"), name); }

QByteArray assetBytes(const QString& name) {
  const QString path = assetPath(name);
  if (path.isEmpty()) return {};
  QFile file(path);
  // An unreadable file gives empty bytes, the same result as a missing one.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace zemblox
