// The three sound effects: 1 a bomb blast, 2 a bonus picked up, 3 a player dying.
// Each has a channel of its own, so all three can sound at once and a new request cuts off
// only its own effect. The audio device is open only while something sounds (and a short
// while after): a game sitting in its menu keeps no audio thread and no sound server awake.
#pragma once

#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace zemblox {

// The system's temporary folder, with its trailing separator.
QString GetTempDir();

class SoundChannels {
 public:
  static constexpr int kEffects = 3;
  // How long the device stays open after the last effect ended: a blast rarely comes alone,
  // and reopening costs more than a second of an idle device.
  static constexpr std::chrono::milliseconds kIdleClose{1000};

  // resourceFolder holds sound1.wav .. sound3.wav (names matched in any letter case);
  // the game's own are built in under ":/assets".
  explicit SoundChannels(QString resourceFolder = QStringLiteral(":/assets"));
  ~SoundChannels();

  SoundChannels(const SoundChannels&) = delete;
  SoundChannels& operator=(const SoundChannels&) = delete;

  // Writes 1.wav, 2.wav and 3.wav into the temporary folder, all three before any channel
  // opens, then opens each channel on its file. Throws std::runtime_error with the text the
  // player is shown when a file cannot be written or a channel cannot be opened; the steps
  // after the failure are skipped. No audio device at all is not a failure: the game is then
  // silent.
  void Prepare();

  // Restarts effect n (1..3) from its beginning on its own channel, waking the device if it
  // sleeps. Any other n, or a channel that is not open, does nothing.
  void Plaing(int32_t n) noexcept;

  bool IsOpen(int32_t n) const;
  const QString& tempDir() const { return tempDir_; }

  // True while the audio device (and with it the audio thread) exists.
  bool DeviceAwake() const { return device_ != 0; }

 private:
  struct Channel {
    std::vector<uint8_t> samples;  // in the device's format
    bool loaded = false;
    size_t position = 0;
    bool playing = false;
  };

  bool WakeDevice();
  void SleepIfIdle();
  static void Mix(void* self, uint8_t* stream, int length);

  QString resourceFolder_;
  QString tempDir_;
  bool soundAvailable_ = false;
  uint32_t device_ = 0;
  std::array<Channel, kEffects> channels_{};
  QTimer idleTimer_;
};

}  // namespace zemblox
