#include "controls/bindings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "controls/profile_ini.h"
#include "desktop/game_folders.h"

namespace zemblox {
namespace {

QString FullPath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

enum class FileState { Read, Missing, Unreadable };

struct FileText {
  FileState state = FileState::Missing;
  std::string bytes;
  mode_t mode = 0;  // permission bits of the file that was read
};

// Only a plain file counts. A pipe would block the game for good, a device such as /dev/zero
// would fill the memory, and neither is a file the game could rewrite; the size bound lies far
// above anything the game or a player's editor writes.
FileText ReadBindingsBytes(const QString& path) {
  FileText result;
  const QByteArray name = QFile::encodeName(path);
  // Non-blocking, so that opening a pipe nobody writes to returns at once.
  const Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) {
    result.state = errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    return result;
  }
  result.state = FileState::Unreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxBindingsFileBytes)
    return result;
  // The file may grow while we read it: stop one byte past the bound.
  std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > static_cast<size_t>(kMaxBindingsFileBytes)) return result;
      bytes.resize(std::min<size_t>(bytes.size() * 2, kMaxBindingsFileBytes + 1));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return result;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  result.state = FileState::Read;
  result.bytes = std::move(bytes);
  result.mode = st.st_mode & 07777;
  return result;
}

// What the reader sees: a file that cannot be read reads as an empty one.
std::string TextForReading(const QString& path) { return ReadBindingsBytes(path).bytes; }

// Windows-1251 from 0x80 on; 0xC0..0xFF are А..я in order. 0x98 has no character.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Names the game writes are UTF-8; a file written on the platform the game comes from holds
// its single-byte Cyrillic code page instead. Bytes that are not valid UTF-8 can only be that.
QString NameFromBytes(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return name;
  name.clear();
  name.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      name += QChar(b);
    else if (b >= 0xC0)
      name += QChar(char16_t(0x0410 + (b - 0xC0)));
    else
      name += QChar(kCp1251High[b - 0x80]);
  }
  return name;
}

// Writers of one bindings file take turns through a lock on a companion file; the lock cannot
// sit on the file itself, which every write replaces. Another instance holds it only for the
// few milliseconds of its own write, so a wait far longer than that means it is stuck: refuse
// the write rather than freeze or lose keys.
constexpr std::chrono::seconds kWriterLockWait{5};

class WriterLock {
 public:
  explicit WriterLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path + QStringLiteral(".lock"));
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    // A lock file made by another user locks as well when opened for reading only.
    if (fd < 0 && errno == EACCES)
      fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
      // No lock file, no folder to write in: the write itself fails and says so.
      return;
    }
    fd_ = fd;
    const auto deadline = std::chrono::steady_clock::now() + kWriterLockWait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
        ::close(fd_);
        throw BindingsWriteError(FullPath(path));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Puts text on disk as the file at path, whole or not at all, with the writer lock held.
//
// The new contents go to an unnamed file in the same folder (O_TMPFILE), which only gets a
// name once it is complete: a write killed before that leaves nothing behind. The name is a
// fixed sibling that is renamed over the file at once; should a kill fall between the two, the
// next writer (who holds the lock, so no one else is using that name) removes the leftover.
// Renaming replaces a planted link instead of writing through it.
void ReplaceFile(const QString& path, const std::string& text, const FileText& before) {
  const QFileInfo info(path);
  const QByteArray dirName = QFile::encodeName(info.absolutePath());
  const QByteArray fileName = QFile::encodeName(info.fileName());
  const QByteArray tmpName = fileName + ".tmp";
  const auto refuse = [&] { throw BindingsWriteError(FullPath(path)); };

  // The permission check of the file we replace: a read-only file stays as it is.
  if (before.state == FileState::Read &&
      ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0) {
    refuse();
  }
  const Fd dir(::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) refuse();
  // A fresh file gets the usual 0666 less the umask; a rewritten one keeps its permissions.
  const mode_t mode = before.state == FileState::Read ? before.mode : 0666;

  bool named = false;
  Fd fd(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: make the sibling by name instead.
    ::unlinkat(dir.get(), tmpName.constData(), 0);
    fd.reset(
        ::openat(dir.get(), tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    named = fd.valid();
  }
  if (!fd.valid()) refuse();
  const auto dropNamed = [&] {
    if (named) ::unlinkat(dir.get(), tmpName.constData(), 0);
  };
  if ((before.state == FileState::Read && ::fchmod(fd.get(), mode) != 0) || !WriteAll(fd.get(), text) ||
      ::fsync(fd.get()) != 0) {
    dropNamed();
    refuse();
  }
  if (!named) {
    ::unlinkat(dir.get(), tmpName.constData(), 0);  // a leftover of a writer killed mid-way
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(fd.get(), "", dir.get(), tmpName.constData(), AT_EMPTY_PATH) != 0 &&
        ::linkat(AT_FDCWD, procPath.c_str(), dir.get(), tmpName.constData(), AT_SYMLINK_FOLLOW) != 0) {
      refuse();
    }
    named = true;
  }
  if (::renameat(dir.get(), tmpName.constData(), dir.get(), fileName.constData()) != 0) {
    dropNamed();
    refuse();
  }
  ::fsync(dir.get());
}

void WriteLocked(const QString& path, const char* section, const char* key, const QString& value) {
  const FileText before = ReadBindingsBytes(path);
  // Rewriting a file we could not read would throw away every line we do not own; a pipe or a
  // device in its place is not ours to replace either.
  if (before.state == FileState::Unreadable) throw BindingsWriteError(FullPath(path));
  ReplaceFile(path, ini::WriteValue(before.bytes, section, key, value.toStdString()), before);
}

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
  const WriterLock lock(path);
  WriteLocked(path, section, key, value);
}

void ReadMini(const QString& path, KeyBindings& keys, KeyCaptions& captions) {
  const std::string text = TextForReading(path);
  for (int row = 0; row < static_cast<int>(kBindingRows.size()); ++row) {
    const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
    const auto name = ini::FindValue(text, kBindingsSection, r.nameKey);
    captions[static_cast<size_t>(row)] = name ? NameFromBytes(*name) : QString::fromLatin1(r.defaultName);
    const int32_t code = ini::ReadInteger(text, kBindingsSection, r.codeKey, r.defaultCode);
    BindingCode(keys, row) = static_cast<uint16_t>(static_cast<uint32_t>(code) & 0xFFFFu);
  }
}

void WriteMini(const QString& path, const KeyBindings& keys, const KeyCaptions& captions) {
  // An installed game keeps the file in the user's configuration folder, made on the first save.
  PrepareFolderOf(GameFoldersOfThisProcess(), std::filesystem::path(path.toStdString()));
  // One lock for all twenty keys: two instances confirming at once must not interleave.
  const WriterLock lock(path);
  for (int row = 0; row < static_cast<int>(kBindingRows.size()); ++row) {
    const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
    WriteLocked(path, kBindingsSection, r.nameKey, captions[static_cast<size_t>(row)]);
    WriteLocked(path, kBindingsSection, r.codeKey, QString::number(BindingCode(keys, row)));
  }
}

}  // namespace zemblox
