#include "audio/sound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "assets/asset_lookup.h"
#include "sdl/sdl_library.h"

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

SoundChannels::SoundChannels(QString resourceFolder) : resourceFolder_(std::move(resourceFolder)) {
  idleTimer_.setSingleShot(true);
  idleTimer_.callOnTimeout([this] { SleepIfIdle(); });
}

SoundChannels::~SoundChannels() {
  if (!Sdl().loaded) return;
  if (device_) Sdl().CloseAudioDevice(device_);
  if (Sdl().WasInit(SDL_INIT_AUDIO)) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundChannels::WakeDevice() {
  if (device_) return true;
  if (!Sdl().loaded) return false;
  // SDL would otherwise take over Ctrl+C and SIGTERM for its own event queue, which nobody
  // here reads: the game would no longer stop when asked to.
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!Sdl().WasInit(SDL_INIT_AUDIO) && Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kFrequency;
  want.format = AUDIO_S16SYS;
  want.channels = kStereo;
  want.samples = kMixFrames;
  want.callback = &SoundChannels::Mix;
  want.userdata = this;
  // Exactly the format the sounds were converted to; SDL adapts it to the hardware.
  device_ = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) {
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Sdl().PauseAudioDevice(device_, 0);
  return true;
}

void SoundChannels::SleepIfIdle() {
  if (!device_) return;
  Sdl().LockAudioDevice(device_);
  bool busy = false;
  for (const Channel& c : channels_) busy = busy || c.playing;
  Sdl().UnlockAudioDevice(device_);
  if (busy) {
    idleTimer_.start(kIdleClose);
    return;
  }
  // Closing joins the audio thread; quitting the subsystem lets go of the sound server too.
  Sdl().CloseAudioDevice(device_);
  device_ = 0;
  Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundChannels::Mix(void* self, uint8_t* stream, int length) {
  auto* sounds = static_cast<SoundChannels*>(self);
  std::memset(stream, 0, size_t(length));  // signed 16-bit silence
  // Channel by channel, clipped as they add up.
  for (Channel& c : sounds->channels_) {
    if (!c.playing) continue;
    const size_t n = std::min(size_t(length), c.samples.size() - c.position);
    Sdl().MixAudioFormat(stream, c.samples.data() + c.position, AUDIO_S16SYS, uint32_t(n), SDL_MIX_MAXVOLUME);
    c.position += n;
    if (c.position >= c.samples.size()) c.playing = false;
  }
}

void SoundChannels::Prepare() {
  tempDir_ = GetTempDir();

  for (int n = 1; n <= kEffects; ++n) {
    const QByteArray sound = ReadSound(resourceFolder_, QStringLiteral("sound%1").arg(n));
    WriteReplacing(tempDir_ + QStringLiteral("%1.wav").arg(n), sound);
  }

  // A machine without a sound card, or without a sound server, plays the game in silence.
  if (!WakeDevice()) return;
  soundAvailable_ = true;
  // The device goes back to sleep once the start-up is over, if nothing plays by then.
  if (QCoreApplication::instance()) idleTimer_.start(kIdleClose);

  for (int n = 1; n <= kEffects; ++n) {
    Channel& channel = channels_[size_t(n - 1)];
    Sdl().LockAudioDevice(device_);
    channel.playing = false;
    Sdl().UnlockAudioDevice(device_);
    channel.loaded = false;
    channel.samples.clear();

    Sdl().ClearError();  // so that a failure below reports its own reason, not an older one
    const QByteArray path = QFile::encodeName(tempDir_ + QStringLiteral("%1.wav").arg(n));
    SDL_AudioSpec spec{};
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    const auto fail = [] {
      const char* error = Sdl().GetError();
      throw std::runtime_error(error && *error ? error : "Unknown error code");
    };
    if (!Sdl().LoadWAV_RW(Sdl().RWFromFile(path.constData(), "rb"), 1, &spec, &data, &bytes)) fail();
    // Whatever the file holds is played in the one format the device was opened with.
    SDL_AudioCVT cvt;
    const int build = Sdl().BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kStereo, kFrequency);
    if (build < 0) {
      Sdl().FreeWAV(data);
      fail();
    }
    std::vector<uint8_t> samples(size_t(bytes) * size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(samples.data(), data, bytes);
    Sdl().FreeWAV(data);
    if (build > 0) {
      cvt.buf = samples.data();
      cvt.len = int(bytes);
      if (Sdl().ConvertAudio(&cvt) != 0) fail();
      samples.resize(size_t(cvt.len_cvt));
    } else {
      samples.resize(bytes);
    }
    samples.resize(samples.size() / 4 * 4);  // whole frames only
    channel.samples = std::move(samples);
    channel.loaded = true;
  }
}

void SoundChannels::Plaing(int32_t n) noexcept {
  if (n < 1 || n > kEffects || !soundAvailable_) return;
  Channel& channel = channels_[size_t(n - 1)];
  if (!channel.loaded || channel.samples.empty()) return;
  if (!WakeDevice()) return;
  // A busy channel is cut off and starts the effect again from its first sample.
  Sdl().LockAudioDevice(device_);
  channel.position = 0;
  channel.playing = true;
  Sdl().UnlockAudioDevice(device_);
  if (QCoreApplication::instance()) {
    const auto left = std::chrono::milliseconds(channel.samples.size() * 1000 / (size_t(kFrequency) * 4));
    if (!idleTimer_.isActive() || idleTimer_.remainingTimeAsDuration() < left + kIdleClose)
      idleTimer_.start(left + kIdleClose);
  }
}

bool SoundChannels::IsOpen(int32_t n) const {
  return n >= 1 && n <= kEffects && soundAvailable_ && channels_[size_t(n - 1)].loaded;
}

}  // namespace zemblox
