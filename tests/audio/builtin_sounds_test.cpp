// The sounds built into the game, written out as the game does at start-up.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "audio/sound.h"

namespace zemblox {
namespace {

TEST(BuiltInSounds, AreWrittenOutByteForByte) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp.path()));
  qputenv("SDL_AUDIODRIVER", "dummy");  // a device that always opens
  {
    SoundChannels channels;
    ASSERT_NO_THROW(channels.Prepare());
    const qsizetype sizes[] = {158804, 141836, 123136};
    for (int n = 1; n <= 3; ++n) {
      QFile resource(QStringLiteral(":/assets/sound%1.wav").arg(n));
      QFile written(temp.filePath(QStringLiteral("%1.wav").arg(n)));
      ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << n;
      ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << n;
      const QByteArray bytes = written.readAll();
      EXPECT_EQ(bytes, resource.readAll()) << n << ".wav";
      EXPECT_EQ(bytes.size(), sizes[n - 1]) << n << ".wav";
      EXPECT_TRUE(channels.IsOpen(n)) << "the mixer accepts sound " << n;
    }
  }
  qputenv("TMPDIR", oldTmp);
}

}  // namespace
}  // namespace zemblox
