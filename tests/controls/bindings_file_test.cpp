// The bindings file on disk: ReadMini and WriteMini, refused writes, and a writer killed midway.
#include "controls/bindings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "controls/profile_ini.h"

namespace zemblox {
namespace {

constexpr const char* kDefaultFile =
    "[notloc]\nb1up=T\nb1upb=84\nb1down=G\nb1downb=71\nb1left=F\nb1leftb=70\nb1right=H\n"
    "b1rightb=72\nb1bomb=Q\nb1bombb=81\nb2up=Up\nb2upb=38\nb2down=Down\nb2downb=40\n"
    "b2left=Left\nb2leftb=37\nb2right=Right\nb2rightb=39\nb2bomb=Num +\nb2bombb=107\n";

std::vector<int> Codes(const KeyBindings& keys) {
  std::vector<int> codes;
  for (int row = 0; row < 10; ++row) codes.push_back(BindingCode(keys, row));
  return codes;
}

QStringList List(const KeyCaptions& captions) { return QStringList(captions.begin(), captions.end()); }

QByteArray Slurp(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Spit(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class BindingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    dataDir_ = tmp_.filePath("data");
    path_ = dataDir_ + "/klava.ini";
    ASSERT_TRUE(QDir().mkpath(dataDir_));
  }
  QTemporaryDir tmp_;
  QString dataDir_, path_;
};

struct ReadCase {
  const char* what;
  const char* file;  // nullptr: no file at all
  std::vector<int> codes;
  QStringList names;
};

const std::vector<int> kDefaultCodes = {84, 71, 70, 72, 81, 38, 40, 37, 39, 107};
const QStringList kDefaultNames = {"T", "G", "F", "H", "Q", "Up", "Down", "Left", "Right", "Num +"};

TEST_F(BindingsFileTest, ReadMiniTable) {
  const ReadCase cases[] = {
      {"no file", nullptr, kDefaultCodes, kDefaultNames},
      {"empty file", "", kDefaultCodes, kDefaultNames},
      {"another section only", "[keys]\nb1upb=1\n", kDefaultCodes, kDefaultNames},
      {"what the game writes", kDefaultFile, kDefaultCodes, kDefaultNames},
      {"odd values",
       "[notloc]\nb1up=W\nb1downb=65620\nb1leftb=-1\nb1rightb=0x54\nb1bombb=abc\nb2up=\n"
       "b2bombb=$6B\nB2LEFT = \"Num 4\" \nb2leftb= 100 \n",
       {84, 84, 65535, 84, 81, 38, 40, 100, 39, 107},
       {"W", "G", "F", "H", "Q", "", "Down", "Num 4", "Right", "Num +"}},
      {"CRLF and names in UTF-8", "[notloc]\r\nb1up=Ё\r\nb1upb=1\r\n",
       {1, 71, 70, 72, 81, 38, 40, 37, 39, 107},
       {"Ё", "G", "F", "H", "Q", "Up", "Down", "Left", "Right", "Num +"}},
  };
  for (const ReadCase& c : cases) {
    QFile::remove(path_);
    if (c.file) Spit(path_, c.file);
    KeyBindings keys{};
    KeyCaptions captions;
    ReadMini(path_, keys, captions);
    EXPECT_EQ(Codes(keys), c.codes) << c.what;
    EXPECT_EQ(List(captions), c.names) << c.what;
  }
}

TEST_F(BindingsFileTest, WriteMiniCreatesTheFileInTableOrderAndReadsBack) {
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);  // the defaults
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Slurp(path_), QByteArray(kDefaultFile));

  BindingCode(keys, 4) = 65535;
  captions[4] = "Ё";
  BindingCode(keys, 9) = 107;
  captions[9] = "+";
  WriteMini(path_, keys, captions);
  KeyBindings back{};
  KeyCaptions backNames;
  ReadMini(path_, back, backNames);
  EXPECT_EQ(Codes(back), Codes(keys));
  EXPECT_EQ(List(backNames), List(captions));
  EXPECT_TRUE(Slurp(path_).contains("b1bombb=65535\n"));
}

TEST_F(BindingsFileTest, WriteMiniKeepsEveryLineItDoesNotOwn) {
  Spit(path_,
       "; my keys\r\n[window]\r\nb1up=stays\r\n[NOTLOC]\r\nB1UP = X\r\ncolour=red\r\n\r\n"
       "[last]\r\nz=1");
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Slurp(path_),
            "; my keys\r\n[window]\r\nb1up=stays\r\n[NOTLOC]\r\nB1UP=X\r\ncolour=red\r\n"
            "b1upb=84\r\nb1down=G\r\nb1downb=71\r\nb1left=F\r\nb1leftb=70\r\nb1right=H\r\n"
            "b1rightb=72\r\nb1bomb=Q\r\nb1bombb=81\r\nb2up=Up\r\nb2upb=38\r\nb2down=Down\r\n"
            "b2downb=40\r\nb2left=Left\r\nb2leftb=37\r\nb2right=Right\r\nb2rightb=39\r\n"
            "b2bomb=Num +\r\nb2bombb=107\r\n\r\n[last]\r\nz=1");
}

TEST_F(BindingsFileTest, RefusedWritesNameTheFullPath) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no data folder", [&] { QDir(dataDir_).removeRecursively(); }},
      {"data is a file", [&] { QDir(dataDir_).removeRecursively(); Spit(dataDir_, "x"); }},
      {"klava.ini is a folder", [&] { QDir().mkpath(path_); }},
  };
  for (const Case& c : cases) {
    c.arrange();
    KeyBindings keys{};
    KeyCaptions captions;
    try {
      WriteMini(path_, keys, captions);
      ADD_FAILURE() << c.what << ": the write was not refused";
    } catch (const BindingsWriteError& e) {
      EXPECT_EQ(std::string(e.what()), ("Unable to write to " + QFileInfo(path_).absoluteFilePath()).toStdString()) << c.what;
    }
    EXPECT_FALSE(QFileInfo(path_).isFile()) << c.what;
    ReadMini(path_, keys, captions);  // reads the defaults again
    EXPECT_EQ(Codes(keys), kDefaultCodes) << c.what;
    QFile::remove(dataDir_);
    QDir(dataDir_).removeRecursively();
    QDir().mkpath(dataDir_);
  }
}

QString Helper() { return QStringLiteral(ZEMBLOX_BINDINGS_WRITER); }

struct Outcome {
  int exitCode;
  QByteArray out;
};

Outcome RunProcess(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

TEST_F(BindingsFileTest, AWriteThatFailsMidwayStopsThereAndLeavesTheEarlierKeys) {
  // Files are capped at 60 bytes: the sixth key (b1leftb) would make the file 65 bytes long.
  const Outcome r = RunProcess(Helper(), {"capped", path_, "60"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Unable to write to " + QFileInfo(path_).absoluteFilePath().toUtf8() + "\n");
  EXPECT_EQ(Slurp(path_), "[notloc]\nb1up=T\nb1upb=84\nb1down=G\nb1downb=71\nb1left=F\n");
}

TEST_F(BindingsFileTest, ReadOnlyFileOrFolderIsRefusedAndLeftAsItWas) {
  // The refusal comes from file permissions, which root does not meet: run the writer as nobody.
  QString program = Helper();
  QStringList prefix;
  if (geteuid() == 0) {
    program = QStandardPaths::findExecutable("setpriv");
    if (program.isEmpty()) GTEST_SKIP() << "running as root and setpriv is missing";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", Helper()};
  }
  ASSERT_EQ(chmod(QFile::encodeName(tmp_.path()).constData(), 0755), 0);
  struct Case {
    const char* what;
    mode_t folder, file;
  };
  for (const Case& c : {Case{"read-only file", 0777, 0444}, Case{"read-only folder", 0555, 0666}}) {
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), 0777), 0);
    Spit(path_, "[notloc]\nb1upb=1\n");
    ASSERT_EQ(chmod(QFile::encodeName(path_).constData(), c.file), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), c.folder), 0);
    const Outcome r = RunProcess(program, prefix + QStringList{"once", path_});
    EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out.constData();
    EXPECT_EQ(r.out, "Unable to write to " + QFileInfo(path_).absoluteFilePath().toUtf8() + "\n") << c.what;
    EXPECT_EQ(Slurp(path_), "[notloc]\nb1upb=1\n") << c.what;
    EXPECT_EQ(QDir(dataDir_).entryList(QDir::Files | QDir::Hidden), QStringList{"klava.ini"}) << c.what;
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path_).constData(), 0666), 0);
  }
}

TEST_F(BindingsFileTest, AWriterKilledAtAnyMomentLeavesACompleteFile) {
  for (int round = 0; round < 12; ++round) {
    QProcess writer;
    writer.start(Helper(), {"loop", path_});
    ASSERT_TRUE(writer.waitForStarted(10000));
    // Let it finish a few complete sets, then kill it while it is busy with the next one.
    const QByteArray wanted = "pass " + QByteArray::number(1 + round % 4) + "\n";
    QByteArray out;
    while (!out.contains(wanted) && writer.waitForReadyRead(20000)) out += writer.readAllStandardOutput();
    ASSERT_TRUE(out.contains(wanted)) << out.constData();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));

    const std::string text = Slurp(path_).toStdString();
    for (int row = 0; row < 10; ++row) {
      const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
      const auto name = ini::FindValue(text, "notloc", r.nameKey);
      const auto code = ini::FindValue(text, "notloc", r.codeKey);
      ASSERT_TRUE(name && code) << "round " << round << ", row " << row << ":\n" << text;
      EXPECT_TRUE(*name == r.defaultName || *name == std::string(r.defaultName) + "-b") << *name;
      EXPECT_TRUE(*code == std::to_string(r.defaultCode) || *code == std::to_string(r.defaultCode + 1000))
          << *code;
    }
  }
}

}  // namespace
}  // namespace zemblox
