#include "audio/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "assets/asset_lookup.h"

namespace zemblox {

namespace {

constexpr int kFrequency = 44100;
constexpr int kStereo = 2;
// About 23 ms of sound per mix: short enough that a blast is heard with its frame, long
// enough that the mixer thread wakes no more often than the battle tick.
constexpr int kMixFrames = 1024;

std::string Utf8(const QString& s) { return s.toStdString(); }

[[noreturn]] void CannotCreate(const QString& path, int error) {
  throw std::runtime_error("Cannot create file \"" + Utf8(path) + "\". " + std::strerror(error));
}

// Reads one of the sounds carried with the game (<name>.wav), its name matched in any letter case.
QByteArray ReadSound(const QString& folder, const QString& name) {
  QFile f(FindIgnoringCase(folder, name, QStringLiteral("wav")));
  if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
    throw std::runtime_error("Resource " + Utf8(name) + " not found");
  return f.readAll();
}

// The temporary folder is shared with every other user of the machine, and anyone may have put
// a link there under our file's name. So the sound is written to a fresh file of our own beside
// it (created exclusively, never through an existing name) and then renamed over the name: a
// link in the way is replaced, never followed.
void WriteReplacing(const QString& path, const QByteArray& bytes) {
  QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) CannotCreate(path, errno);

  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.constData());
    CannotCreate(path, error);
  };
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    data += n;
    left -= n;
  }
  // An ordinary readable file, like any the user's programs would create.
  if (::fchmod(fd, 0644) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    CannotCreate(path, error);
  }
  if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    CannotCreate(path, error);
  }
}

}  // namespace

QString GetTempDir() {
  QString dir = QDir::tempPath();
  if (dir.isEmpty()) {
    // Qt answers nothing when TMPDIR names a folder that does not exist. Keep the name the
    // system gave, so that the failure to write there names the right folder.
    dir = QDir::cleanPath(QFile::decodeName(qgetenv("TMPDIR")));
    if (dir.isEmpty() || dir == QLatin1String(".")) dir = QStringLiteral("/tmp");
  }
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

SoundChannels::SoundChannels(QString resourceFolder) : resourceFolder_(std::move(resourceFolder)) {}

SoundChannels::~SoundChannels() {
  CloseChannels();
  if (deviceOpen_) Mix_CloseAudio();
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundChannels::CloseChannels() {
  for (Mix_Chunk*& chunk : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);  // stops any channel still playing it
    chunk = nullptr;
  }
}

bool SoundChannels::OpenDevice() {
  if (deviceOpen_) return true;
  if (!sdlStarted_) {
    // SDL would otherwise take over Ctrl+C and SIGTERM for its own event queue, which nobody
    // here reads: the game would no longer stop when asked to.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdlStarted_ = true;
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kStereo, kMixFrames) != 0) return false;
  Mix_AllocateChannels(kEffects);
  deviceOpen_ = true;
  return true;
}

void SoundChannels::Prepare() {
  tempDir_ = GetTempDir();

  for (int n = 1; n <= kEffects; ++n) {
    const QByteArray sound = ReadSound(resourceFolder_, QStringLiteral("sound%1").arg(n));
    WriteReplacing(tempDir_ + QStringLiteral("%1.wav").arg(n), sound);
  }

  // A machine without a sound card, or without a sound server, plays the game in silence.
  if (!OpenDevice()) return;

  for (int n = 1; n <= kEffects; ++n) {
    Mix_Chunk*& chunk = chunks_[size_t(n - 1)];
    if (chunk) {
      Mix_FreeChunk(chunk);
      chunk = nullptr;
    }
    SDL_ClearError();  // so that a failure below reports its own reason, not an older one
    chunk = Mix_LoadWAV(QFile::encodeName(tempDir_ + QStringLiteral("%1.wav").arg(n)).constData());
    if (!chunk) {
      const char* error = Mix_GetError();
      throw std::runtime_error(error && *error ? error : "Unknown error code");
    }
  }
}

void SoundChannels::Plaing(int32_t n) noexcept {
  if (n < 1 || n > kEffects || !deviceOpen_) return;
  Mix_Chunk* chunk = chunks_[size_t(n - 1)];
  if (!chunk) return;
  // A busy channel is cut off and starts the effect again from its first sample.
  Mix_PlayChannel(n - 1, chunk, 0);
}

bool SoundChannels::IsOpen(int32_t n) const {
  return n >= 1 && n <= kEffects && deviceOpen_ && chunks_[size_t(n - 1)] != nullptr;
}

}  // namespace zemblox
