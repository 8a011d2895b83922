#include "controls/bindings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include "controls/profile_ini.h"
#include "desktop/game_folders.h"

namespace zemblox {
namespace {

QString FullPath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

std::optional<std::string> ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes.toStdString();
}

// What the reader sees: a file that cannot be read reads as an empty one.
std::string TextForReading(const QString& path) { return ReadWholeFile(path).value_or(""); }

}  // namespace

uint16_t& BindingCode(KeyBindings& keys, int row) {
  KeyBinding& k = keys[static_cast<size_t>(row / 5)];
  switch (row % 5) {
    case 0: return k.up;
    case 1: return k.down;
    case 2: return k.left;
    case 3: return k.right;
    default: return k.bomb;
  }
}

uint16_t BindingCode(const KeyBindings& keys, int row) {
  return BindingCode(const_cast<KeyBindings&>(keys), row);
}

QString BindingsFilePath() {
  return QString::fromStdString(GameFoldersOfThisProcess().bindingsFile().string());
}

BindingsWriteError::BindingsWriteError(const QString& fullPath)
    : std::runtime_error(("Unable to write to " + fullPath).toStdString()), path_(fullPath) {}

void WriteProfileString(const QString& path, const char* section, const char* key,
                        const QString& value) {
  std::string before;
  if (QFileInfo::exists(path)) {
    // Rewriting a file we could not read would throw away every line we do not own.
    auto text = ReadWholeFile(path);
    if (!text) throw BindingsWriteError(FullPath(path));
    before = std::move(*text);
  }
  const std::string after = ini::WriteValue(before, section, key, value.toStdString());

  // QSaveFile writes a new file beside the old one and renames it over it on commit; it refuses
  // an existing file that is read-only instead of silently replacing it. Unbuffered, and checked
  // by us before the commit: a buffered QSaveFile (Qt 6.4) that fails to flush inside commit()
  // on a full disk still renames the torn file over the good one.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw BindingsWriteError(FullPath(path));
  const auto size = static_cast<qint64>(after.size());
  if (file.write(after.data(), size) != size || !file.flush()) {
    file.cancelWriting();
    throw BindingsWriteError(FullPath(path));
  }
  if (!file.commit()) throw BindingsWriteError(FullPath(path));
}

void ReadMini(const QString& path, KeyBindings& keys, KeyCaptions& captions) {
  const std::string text = TextForReading(path);
  for (int row = 0; row < static_cast<int>(kBindingRows.size()); ++row) {
    const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
    const auto name = ini::FindValue(text, kBindingsSection, r.nameKey);
    captions[static_cast<size_t>(row)] =
        name ? QString::fromStdString(*name) : QString::fromLatin1(r.defaultName);
    const int32_t code = ini::ReadInteger(text, kBindingsSection, r.codeKey, r.defaultCode);
    BindingCode(keys, row) = static_cast<uint16_t>(static_cast<uint32_t>(code) & 0xFFFFu);
  }
}

void WriteMini(const QString& path, const KeyBindings& keys, const KeyCaptions& captions) {
  for (int row = 0; row < static_cast<int>(kBindingRows.size()); ++row) {
    const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
    WriteProfileString(path, kBindingsSection, r.nameKey, captions[static_cast<size_t>(row)]);
    WriteProfileString(path, kBindingsSection, r.codeKey,
                       QString::number(BindingCode(keys, row)));
  }
}

}  // namespace zemblox
