// The three sound effects: 1 a bomb blast, 2 a bonus picked up, 3 a player dying.
// Each has a mixer channel of its own, so all three can sound at once and a new request
// cuts off only its own effect.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

struct Mix_Chunk;

namespace zemblox {

// The system's temporary folder, with its trailing separator.
QString GetTempDir();

class SoundChannels {
 public:
  static constexpr int kEffects = 3;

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

  // Restarts effect n (1..3) from its beginning on its own channel. Any other n, or a
  // channel that is not open, does nothing.
  void Plaing(int32_t n) noexcept;

  bool IsOpen(int32_t n) const;
  const QString& tempDir() const { return tempDir_; }

 private:
  bool OpenDevice();
  void CloseChannels();

  QString resourceFolder_;
  QString tempDir_;
  bool sdlStarted_ = false;
  bool deviceOpen_ = false;
  std::array<Mix_Chunk*, kEffects> chunks_{};
};

}  // namespace zemblox
