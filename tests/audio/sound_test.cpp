// The three sound channels: the files they are played from, and what the mixer really plays.
#include "audio/sound.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zemblox {
namespace {

// A PCM WAV file as the game carries them: 44100 Hz, 16 bits, stereo, "fmt " and "data".
// Every sample is a nonzero pseudo-random value well inside the 16-bit range, so that a sound
// is recognised anywhere in the mixer's output and three of them add up without clipping.
QByteArray MakeWav(unsigned seed, int frames) {
  // Seeding with the sound's number (1, 2 or 3 from SetUp) makes each test rebuild the same bytes
  // for a sound, while the three sounds differ from one another.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> amplitude(1, 8000);
  QByteArray data;
  // Each stereo frame holds two 16-bit samples, one per channel, so 13230 frames give 26460
  // samples or 52920 bytes.
  for (int i = 0; i < frames * 2; ++i) {
    // The magnitude is drawn from 1 to 8000 and the sign from the low bit of a further draw, so no
    // sample is zero, and three samples summed stay within ±24000, below the 32767 limit.
    int16_t s = int16_t(amplitude(gen) * (gen() & 1 ? 1 : -1));
    data.append(reinterpret_cast<const char*>(&s), 2);
  }
  QByteArray wav;
  // Both helpers append the value's bytes as they lie in memory, which gives the little-endian
  // fields WAV uses on a little-endian host.
  const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  wav.append("RIFF");
  // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data chunk header make 36, plus the samples.
  u32(uint32_t(36 + data.size()));
  wav.append("WAVEfmt ");
  // The fmt chunk is 16 bytes long, followed by format 1 (PCM), 2 channels and 44100 Hz.
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  // The byte rate is 44100 × 4 = 176400 and the block align is 4, because one frame is two
  // channels of 2 bytes each.
  u32(176400);
  u16(4);
  u16(16);
  wav.append("data");
  u32(uint32_t(data.size()));
  // The header comes to 12 + 24 + 8 = 44 bytes, the offset AudioData skips.
  return wav + data;
}

// Drops MakeWav's 44-byte header and leaves the raw samples that the mixer's output is searched
// for; it only fits files with exactly that header.
QByteArray AudioData(const QByteArray& wav) { return wav.mid(44); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so comparing it with the expected bytes fails the
  // check instead of throwing.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Reports success only if the open works and every byte is written; WriteOnly truncates an
  // existing file first.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Sets environment variables for one test and puts back what was there before.
class ScopedEnv {
 public:
  void Set(const char* name, const QByteArray& value) {
    // The previous state is recorded before the change, so the destructor has something to
    // restore.
    Remember(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Remember(name);
    qunsetenv(name);
  }
  ~ScopedEnv() {
    // Restoring in reverse order means a variable changed twice in one test ends with the value it
    // had before the first change, not the one in between.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        qputenv(it->first.c_str(), *it->second);
      else
        qunsetenv(it->first.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    // Records whether the variable was set at all, so one that was unset is unset again instead of
    // being left as an empty string.
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<QByteArray>>> saved_;
};

// Polls done every 10 ms without running an event loop, and returns false once the limit (10 s by
// default) has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A temporary folder to play in, and a resource folder with three short sounds whose names
// are spelt in another letter case than the game asks for.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders are deleted along with the fixture, so each test starts from empty folders.
    ASSERT_TRUE(temp.isValid() && resources.isValid());
    env.Set("TMPDIR", QFile::encodeName(temp.path()));
    env.Set("SDL_AUDIODRIVER", "dummy");  // a device that always opens and plays in real time
    const char* names[] = {"Sound1.WAV", "SOUND2.wav", "sound3.Wav"};
    for (int n = 0; n < 3; ++n) {
      // The seeds are 1, 2 and 3, and the frame counts of 13230, 17640 and 22050 give 52920, 70560
      // and 88200 bytes of samples.
      sounds[n] = MakeWav(unsigned(n + 1), 13230 + 4410 * n);  // 0.3, 0.4 and 0.5 s
      ASSERT_TRUE(WriteAll(resources.filePath(names[n]), sounds[n]));
    }
  }

  // The nth file as the channels name it, with n counting from 1 and the name placed directly in
  // the TMPDIR folder.
  QString TempFile(int n) const { return temp.path() + QStringLiteral("/%1.wav").arg(n); }

  QTemporaryDir temp, resources;
  // Members are destroyed in reverse order, so env puts TMPDIR back before the folder it names is
  // removed.
  ScopedEnv env;
  QByteArray sounds[3];
};

TEST_F(SoundTest, TempDirIsTheSystemsWithItsSeparator) {
  EXPECT_EQ(GetTempDir(), temp.path() + "/");
  env.Unset("TMPDIR");
  // With TMPDIR unset, the expected fallback is /tmp/; in the next case a value that already ends
  // in a slash gets no second one.
  EXPECT_EQ(GetTempDir(), "/tmp/");
  env.Set("TMPDIR", "/no/such/folder/");
  EXPECT_EQ(GetTempDir(), "/no/such/folder/") << "a folder that does not exist keeps its name";
}

TEST_F(SoundTest, WritesTheThreeFilesByteForByte) {
  // A different 2.wav left from before must be replaced by the sound's exact bytes.
  ASSERT_TRUE(WriteAll(TempFile(2), "an older file of another length"));
  for (int start = 0; start < 2; ++start) {  // a second start of the game rewrites them alike
    SoundChannels channels(resources.path());
    ASSERT_NO_THROW(channels.Prepare());
    EXPECT_EQ(channels.tempDir(), temp.path() + "/");
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(ReadAll(TempFile(n)), sounds[n - 1]) << n << ".wav, start " << start;
      EXPECT_TRUE(channels.IsOpen(n)) << "channel " << n;
    }
    // Hidden files are counted too, so a temporary file left behind by writing would raise the
    // count above 3.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no leftovers beside them";
  }
}

TEST_F(SoundTest, PlantedLinksAreReplacedNotFollowed) {
  QTemporaryDir elsewhere;
  const QString victim = elsewhere.filePath("victim");
  ASSERT_TRUE(WriteAll(victim, "keep me"));
  // 1.wav links to an existing file and 3.wav to one that does not exist yet, so writing through
  // either link would change or create a file outside the temp folder.
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(TempFile(1)).constData()), 0);
  const QString missing = elsewhere.filePath("created-through-link");
  ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(TempFile(3)).constData()), 0);

  SoundChannels channels(resources.path());
  ASSERT_NO_THROW(channels.Prepare());

  EXPECT_EQ(ReadAll(victim), "keep me");
  EXPECT_FALSE(QFileInfo::exists(missing));
  for (int n : {1, 3}) {
    EXPECT_FALSE(QFileInfo(TempFile(n)).isSymLink()) << n << ".wav";
    EXPECT_EQ(ReadAll(TempFile(n)), sounds[n - 1]) << n << ".wav";
  }
}

TEST_F(SoundTest, FileThatCannotBeWrittenStopsThePreparationWithItsReason) {
  QTemporaryDir base;
  ASSERT_TRUE(WriteAll(base.filePath("plain-file"), "x"));
  const QString readOnly = base.filePath("read-only");
  ASSERT_TRUE(QDir().mkdir(readOnly));
  // Mode 0555 lets the folder be listed and entered but not written to.
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);

  // Each case gives a description, the folder used as TMPDIR, the system's error text expected at
  // the end of the message, and whether the case relies on permission bits.
  const struct {
    const char* what;
    QString folder;
    const char* reason;
    bool needsPermissions;
  } cases[] = {
      {"folder that does not exist", base.filePath("gone"), "No such file or directory", false},
      {"a file where the folder should be", base.filePath("plain-file"), "Not a directory", false},
      {"folder without write permission", readOnly, "Permission denied", true},
  };
  for (const auto& c : cases) {
    // Root passes permission checks, so for root the write into the read-only folder would
    // succeed.
    if (c.needsPermissions && ::geteuid() == 0) continue;  // root writes anywhere
    env.Set("TMPDIR", QFile::encodeName(c.folder));
    SoundChannels channels(resources.path());
    try {
      channels.Prepare();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::runtime_error& e) {
      // The folder has no trailing slash here, and the expected path adds "/1.wav", so the first
      // file's failure ends the preparation and is the one reported.
      EXPECT_EQ(std::string(e.what()),
                "Cannot create file \"" + c.folder.toStdString() + "/1.wav\". " + c.reason)
          << c.what;
    }
    // After a failed preparation no channel counts as open, and Plaing on such a channel must
    // simply return.
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(channels.IsOpen(n)) << c.what;
    channels.Plaing(1);  // nothing to play, nothing to fail
  }
}

TEST_F(SoundTest, FailureOnTheSecondFileLeavesTheFirstAndOpensNothing) {
  ASSERT_TRUE(QDir(temp.path()).mkdir("2.wav"));
  // A file inside the 2.wav folder keeps it non-empty, so it can neither be opened as a file nor
  // removed as an empty directory.
  ASSERT_TRUE(WriteAll(QDir(temp.path()).filePath("2.wav/inside"), "x"));
  SoundChannels channels(resources.path());
  try {
    channels.Prepare();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + TempFile(2).toStdString() + "\". Is a directory");
  }
  // Together these show the files are written in the order 1, 2, 3 and the work stops at the first
  // failure: 1.wav stays, 3.wav is never started, and no temporary file is left.
  EXPECT_EQ(ReadAll(TempFile(1)), sounds[0]);
  EXPECT_FALSE(QFileInfo::exists(TempFile(3)));
  // Channel 1 stays closed although its file was written, so the channels are opened only after
  // all three files are in place.
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(channels.IsOpen(n));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"1.wav"}) << "no leftovers";
}

TEST_F(SoundTest, ChannelThatCannotOpenReportsTheMixersReason) {
  // The file starts with RIFF but is not a valid WAV, so writing it out succeeds and only the
  // mixer's load fails.
  ASSERT_TRUE(WriteAll(resources.filePath("SOUND2.wav"), "RIFF but not a sound"));
  SoundChannels channels(resources.path());
  try {
    channels.Prepare();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
    // The message comes from the mixer, so only its origin is checked, not its wording.
    EXPECT_EQ(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
  }
  // Channels are opened in order until one fails: 1 is open, 2 failed and 3 was never tried, and
  // Plaing on the last two has no effect.
  EXPECT_TRUE(channels.IsOpen(1));
  EXPECT_FALSE(channels.IsOpen(2));
  EXPECT_FALSE(channels.IsOpen(3));
  channels.Plaing(2);
  channels.Plaing(3);
}

TEST_F(SoundTest, MissingSoundIsReportedByName) {
  ASSERT_TRUE(QFile::remove(resources.filePath("sound3.Wav")));
  SoundChannels channels(resources.path());
  try {
    channels.Prepare();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The message uses the base name sound3, not the file's own spelling sound3.Wav.
    EXPECT_EQ(std::string(e.what()), "Resource sound3 not found");
  }
}

TEST_F(SoundTest, NoDeviceMeansSilenceNotAnError) {
  // An unknown driver name makes the device fail to open, which the code treats as silence rather
  // than an error.
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  SoundChannels channels(resources.path());
  ASSERT_NO_THROW(channels.Prepare());
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(ReadAll(TempFile(n)), sounds[n - 1]) << "the files are written all the same";
    EXPECT_FALSE(channels.IsOpen(n));
  }
  // Numbers outside 1 to 3, such as -1, 0 and 4, are accepted and do nothing.
  for (int n = -1; n <= 4; ++n) channels.Plaing(n);
}

TEST_F(SoundTest, LeavesTheProcesssSignalsAlone) {
  // Only sa_handler is compared, for SIGINT and SIGTERM, and the check runs while the channels are
  // still open.
  struct sigaction before[2], after[2];
  const int watched[] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(watched[i], nullptr, &before[i]), 0);
  {
    SoundChannels channels(resources.path());
    ASSERT_NO_THROW(channels.Prepare());
    ASSERT_TRUE(channels.IsOpen(1)) << "the dummy driver opens";
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(sigaction(watched[i], nullptr, &after[i]), 0);
      EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << "signal " << watched[i];
    }
  }
}

// With SDL's disk driver the mixed output lands in a file, at the pace of a real device.
class PlaybackTest : public SoundTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, then SDL_AUDIODRIVER is set a second time; ScopedEnv's reverse
    // restore still brings back the value from before the test.
    SoundTest::SetUp();
    ASSERT_TRUE(outputDir.isValid());
    output = outputDir.filePath("mixed.raw");
    env.Set("SDL_AUDIODRIVER", "disk");
    // SDL's disk driver writes the mixed stream to the file named by this variable.
    env.Set("SDL_DISKAUDIOFILE", QFile::encodeName(output));
  }

  // Reads the whole file again on each call, so the waits see the output as it grows.
  QByteArray Output() const { return ReadAll(output); }

  QTemporaryDir outputDir;
  QString output;
};

TEST_F(PlaybackTest, RequestPlaysTheEffectAndASecondOneRestartsIt) {
  SoundChannels channels(resources.path());
  ASSERT_NO_THROW(channels.Prepare());

  const QByteArray first = AudioData(sounds[0]);
  channels.Plaing(1);
  // contains succeeds only if every sample appears in one unbroken run, so the mixer must pass
  // effect 1 through unchanged.
  ASSERT_TRUE(WaitFor([&] { return Output().contains(first); })) << "effect 1 is heard whole";

  // Effect 3 is cut off early by a second request and then heard whole from its beginning.
  const QByteArray third = AudioData(sounds[2]);
  // 4096 bytes is 1024 frames, about 23 ms: long enough to be unmistakable, and short enough to be
  // heard well before effect 3's 88200 bytes have played.
  const QByteArray opening = third.left(4096);
  channels.Plaing(3);
  ASSERT_TRUE(WaitFor([&] { return Output().contains(opening); }));
  channels.Plaing(3);
  ASSERT_TRUE(WaitFor([&] { return Output().contains(third); }));
  const QByteArray out = Output();
  const qsizetype cut = out.indexOf(opening);
  // Searching from cut + 1 finds the second start; a gap smaller than 88200 bytes shows the first
  // playback stopped early.
  const qsizetype restart = out.indexOf(opening, cut + 1);
  ASSERT_GT(restart, cut) << "two starts";
  EXPECT_LT(restart - cut, third.size()) << "the first playback was cut off";
  EXPECT_EQ(out.mid(cut, restart - cut), third.left(restart - cut))
      << "up to the cut it played from the start";
  EXPECT_EQ(out.mid(restart, third.size()), third) << "the second playback runs whole";
  // Effect 1 occurs exactly once, so restarting channel 3 did not replay channel 1.
  EXPECT_EQ(out.count(first), 1) << "the other channels are left alone";
}

// Counts the process's threads as the entries under /proc/self/task, which exist on Linux.
int ThreadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Waits with the event loop turning, so that the channels' own timer can act.
bool WaitTurning(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // Runs processEvents every 5 ms, which needs a QCoreApplication to exist at that point.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool AllZero(const QByteArray& bytes) {
  // An empty array also counts as all zero.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// In silence there is no audio thread; an effect wakes the device, plays byte for byte, and
// the device goes back to sleep once everything has been heard.
TEST_F(PlaybackTest, DeviceSleepsInSilenceAndWakesForAnEffect) {
  int argc = 1;
  char name[] = "sound_test";
  char* argv[] = {name, nullptr};
  // The application is created inside the test, so the channels' timer has an event loop; argc and
  // argv stay alive for as long as it does.
  QCoreApplication app(argc, argv);
  // The count is taken before Prepare, so any thread the device leaves behind would show up as a
  // difference.
  const int threadsBefore = ThreadCount();

  SoundChannels channels(resources.path());
  ASSERT_NO_THROW(channels.Prepare());
  ASSERT_TRUE(WaitTurning([&] { return !channels.DeviceAwake(); })) << "asleep after the start-up";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "no audio thread left behind";
  EXPECT_TRUE(channels.IsOpen(2)) << "a sleeping device still counts as an open channel";

  const QByteArray second = AudioData(sounds[1]), third = AudioData(sounds[2]);
  channels.Plaing(2);
  EXPECT_TRUE(channels.DeviceAwake());
  ASSERT_TRUE(WaitTurning([&] { return Output().contains(second); }));
  // Let a stretch of silence pass with the device still awake, then the next effect.
  const qsizetype end = Output().indexOf(second) + second.size();
  ASSERT_TRUE(WaitTurning([&] { return Output().size() >= end + 16384; }));
  ASSERT_TRUE(channels.DeviceAwake()) << "a short silence keeps the device";
  channels.Plaing(3);
  // The device falls asleep only after effect 3 has been heard.
  ASSERT_TRUE(WaitTurning([&] { return !channels.DeviceAwake(); })) << "asleep again after the effects";
  EXPECT_EQ(ThreadCount(), threadsBefore);

  const QByteArray out = Output();
  const qsizetype a = out.indexOf(second), b = out.indexOf(third);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  EXPECT_TRUE(AllZero(out.left(a))) << "silence before the first effect";
  EXPECT_GE(b - (a + second.size()), 16384);
  EXPECT_TRUE(AllZero(out.mid(a + second.size(), b - a - second.size()))) << "silence between the effects";
  EXPECT_TRUE(AllZero(out.mid(b + third.size()))) << "only silence after the last one";
  // Some silence after effect 3 shows the device did not go to sleep the moment the effect ended.
  EXPECT_GT(out.size() - (b + third.size()), 0) << "the device stayed awake a while after it";

  // And it wakes once more after sleeping.
  channels.Plaing(1);
  // Effect 1 must still be heard whole after waking from sleep.
  ASSERT_TRUE(WaitTurning([&] { return Output().contains(AudioData(sounds[0])); }));
  ASSERT_TRUE(WaitTurning([&] { return !channels.DeviceAwake(); }));
}

// Sample-wise sum of the three effects, each from its own first sample.
QByteArray Together(const QByteArray (&data)[3]) {
  // The longest is effect 3, at 88200 bytes.
  const qsizetype longest = std::max({data[0].size(), data[1].size(), data[2].size()});
  QByteArray sum(longest, '\0');
  // The loop steps by one 16-bit sample, and each effect adds to the sum only while it still has
  // samples; past 52920 bytes only effects 2 and 3 add up, and |total| stays at 24000 or less.
  for (qsizetype i = 0; i + 1 < longest; i += 2) {
    int total = 0;
    for (const QByteArray& d : data)
      if (i + 1 < d.size()) total += *reinterpret_cast<const int16_t*>(d.constData() + i);
    const int16_t s = int16_t(total);
    std::memcpy(sum.data() + i, &s, 2);
  }
  return sum;
}

TEST_F(PlaybackTest, ThreeEffectsInOneTickAreHeardTogether) {
  SoundChannels channels(resources.path());
  ASSERT_NO_THROW(channels.Prepare());
  const QByteArray data[3] = {AudioData(sounds[0]), AudioData(sounds[1]), AudioData(sounds[2])};
  const QByteArray expected = Together(data);

  // The mixer thread may run between two of the requests; that splits them by one mixing
  // period, so the check gets a few tries.
  bool heard = false;
  // Up to three rounds of requests, each allowed 3 s to show the mix.
  for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
    for (int n : {1, 2, 3}) channels.Plaing(n);
    heard = WaitFor([&] { return Output().contains(expected); }, std::chrono::seconds(3));
  }
  EXPECT_TRUE(heard) << "the three effects, each from its beginning, mixed together";
  // 0, 4 and -7 all lie outside 1 to 3.
  for (int n : {0, 4, -7}) channels.Plaing(n);  // no such effect: nothing happens
}

}  // namespace
}  // namespace zemblox
