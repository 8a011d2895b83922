// The bindings file on disk: ReadMini and WriteMini, refused writes, and a writer killed midway.
#include "controls/bindings_file.h"

#include <gtest/gtest.h>
#include <iconv.h>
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

// The exact bytes WriteMini writes from the defaults into a new file: one [notloc] section, and
// for each of the ten bindings a name key followed by its code key with a trailing 'b', with LF
// line endings.
constexpr const char* kDefaultFile =
    "[notloc]\nb1up=T\nb1upb=84\nb1down=G\nb1downb=71\nb1left=F\nb1leftb=70\nb1right=H\n"
    "b1rightb=72\nb1bomb=Q\nb1bombb=81\nb2up=Up\nb2upb=38\nb2down=Down\nb2downb=40\n"
    "b2left=Left\nb2leftb=37\nb2right=Right\nb2rightb=39\nb2bomb=Num +\nb2bombb=107\n";

// Field by field, not through the row table the code under test uses, so that a row pointing
// at the wrong binding shows.
std::vector<int> Codes(const KeyBindings& keys) {
  // Player 1's up, down, left, right and bomb, then player 2's, the same order as kDefaultCodes.
  return {keys[0].up, keys[0].down, keys[0].left, keys[0].right, keys[0].bomb,
          keys[1].up, keys[1].down, keys[1].left, keys[1].right, keys[1].bomb};
}

// Turned into a QStringList so that EXPECT_EQ can compare and print the captions.
QStringList List(const KeyCaptions& captions) { return QStringList(captions.begin(), captions.end()); }

// An unreadable file yields a marker text instead of an empty array, so a missing file cannot pass
// for an empty one.
QByteArray Slurp(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Spit(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets a fresh temporary folder holding an empty "data" folder, with the bindings file
// at data/klava.ini. QTemporaryDir removes everything afterwards.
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

// These cases set the reader's rules. No file, an empty file or another section alone give the
// defaults. 65620 reads as 84 and -1 as 65535, so codes wrap to 16 bits. 0x54 reads as 84. A code
// that does not parse keeps its default. An empty name is kept. Key names ignore case, and spaces
// and quotes around values are dropped. Carriage returns and a leading byte-order mark are read
// past.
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
      {"a byte-order mark before the section", "\xEF\xBB\xBF[notloc]\r\nb1up=W\r\nb1upb=87\r\n",
       {87, 71, 70, 72, 81, 38, 40, 37, 39, 107},
       {"W", "G", "F", "H", "Q", "Up", "Down", "Left", "Right", "Num +"}},
      {"names in Windows-1251 beside one in UTF-8",
       "[notloc]\nb1up=\xC6\xE0\nb1down=\xA8\xB8 \xB9\nb1left=\xD0\x96\nb1right=\xD0\n",
       kDefaultCodes,
       {"Жа", "Ёё №", "Ж", "Р", "Q", "Up", "Down", "Left", "Right", "Num +"}},
  };
  // The file is removed before each case so no case leaks into the next. The zeroed keys make
  // ReadMini itself supply every default.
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

// Every key with a value of its own, written out by hand: a name or a code landing on the
// wrong binding or button, in either direction, shows here.
constexpr const char* kDistinctFile =
    "[notloc]\nb1up=n1\nb1upb=1\nb1down=n2\nb1downb=2\nb1left=n3\nb1leftb=3\nb1right=n4\n"
    "b1rightb=4\nb1bomb=n5\nb1bombb=5\nb2up=n6\nb2upb=6\nb2down=n7\nb2downb=7\nb2left=n8\n"
    "b2leftb=8\nb2right=n9\nb2rightb=9\nb2bomb=n10\nb2bombb=10\n";

// Ten distinct names and codes catch any row that points at the wrong binding. The file is read
// into the fields, and then written from the fields, which must give back the same bytes.
TEST_F(BindingsFileTest, EachKeyOfTheFileBelongsToItsOwnBindingAndButton) {
  Spit(path_, kDistinctFile);
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  EXPECT_EQ(keys[0].up, 1);
  EXPECT_EQ(keys[0].down, 2);
  EXPECT_EQ(keys[0].left, 3);
  EXPECT_EQ(keys[0].right, 4);
  EXPECT_EQ(keys[0].bomb, 5);
  EXPECT_EQ(keys[1].up, 6);
  EXPECT_EQ(keys[1].down, 7);
  EXPECT_EQ(keys[1].left, 8);
  EXPECT_EQ(keys[1].right, 9);
  EXPECT_EQ(keys[1].bomb, 10);
  EXPECT_EQ(List(captions), QStringList({"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"}));

  // Removing the file makes WriteMini create it afresh, so the output must follow the row table's
  // order exactly.
  QFile::remove(path_);
  KeyBindings out{};
  out[0] = KeyBinding{1, 2, 3, 4, 5};
  out[1] = KeyBinding{6, 7, 8, 9, 10};
  const KeyCaptions names{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10"};
  WriteMini(path_, out, names);
  EXPECT_EQ(Slurp(path_), QByteArray(kDistinctFile));
}

TEST_F(BindingsFileTest, WriteMiniCreatesTheFileInTableOrderAndReadsBack) {
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);  // the defaults
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Slurp(path_), QByteArray(kDefaultFile));

  // Row 4 is player 1's bomb, as the closing check for b1bombb shows. Setting it to 65535, the top
  // of the 16-bit range, checks that the code is written in decimal and read back unchanged.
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

// The write keeps the comment line, another section's b1up and the section's own casing. An
// existing key keeps its place and casing but loses the spaces around '='. Unknown keys stay. The
// missing keys go after the section's last line and before its blank line, with the file's CRLF
// endings. The file keeps having no final newline.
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

// Each case makes the path unusable in a different way. Every write must throw BindingsWriteError
// naming the absolute path, must not leave a file there, and must leave ReadMini back on the
// defaults.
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
    // The cleanup covers every case: remove deletes "data" when it is a file, removeRecursively
    // deletes it when it is a folder, and mkpath restores the empty folder for the next case.
    QFile::remove(dataDir_);
    QDir(dataDir_).removeRecursively();
    QDir().mkpath(dataDir_);
  }
}

// The writer program's path comes from the build. It runs in its own process so it can be capped,
// run as another user, killed or raced; the modes used are capped, once, loop and race.
QString Helper() { return QStringLiteral(ZEMBLOX_BINDINGS_WRITER); }

// Whatever lies in the folder besides the file and its lock: copies a writer left behind.
QStringList Leftovers(const QString& dir) {
  // Hidden and System are included so that dot-files and unusual entries left by a writer are also
  // listed.
  QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeAll("klava.ini");
  names.removeAll("klava.ini.lock");
  return names;
}

struct Outcome {
  int exitCode;
  QByteArray out;
};

// Waits up to 30 seconds. A timeout is killed and reported as -1, and so is a crash, so only a
// normal exit can match the exit codes the tests expect.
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
  // The partial file is kept. Five keys bring it to 54 bytes, and adding b1leftb would reach 65,
  // past the cap of 60.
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
  // QTemporaryDir may create its folder for the owner only. Opening it lets a writer running as
  // another user reach the data folder inside.
  ASSERT_EQ(chmod(QFile::encodeName(tmp_.path()).constData(), 0755), 0);
  struct Case {
    const char* what;
    mode_t folder, file;
  };
  // Two cases: a read-only file in a writable folder, and a writable file in a read-only folder.
  for (const Case& c : {Case{"read-only file", 0777, 0444}, Case{"read-only folder", 0555, 0666}}) {
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), 0777), 0);
    Spit(path_, "[notloc]\nb1upb=1\n");
    ASSERT_EQ(chmod(QFile::encodeName(path_).constData(), c.file), 0);
    // The folder's mode is set last, because Spit needs the folder to be writable.
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), c.folder), 0);
    const Outcome r = RunProcess(program, prefix + QStringList{"once", path_});
    EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out.constData();
    EXPECT_EQ(r.out, "Unable to write to " + QFileInfo(path_).absoluteFilePath().toUtf8() + "\n") << c.what;
    // The refused write must leave the old contents and, by the next check, no temporary copy. The
    // lock file is not counted by Leftovers.
    EXPECT_EQ(Slurp(path_), "[notloc]\nb1upb=1\n") << c.what;
    EXPECT_EQ(Leftovers(dataDir_), QStringList{}) << c.what;
    // Write access is restored so the next case can write and the temporary folder can be removed.
    ASSERT_EQ(chmod(QFile::encodeName(dataDir_).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path_).constData(), 0666), 0);
  }
}

// Twelve kills, after one to four completed passes in turn. Each time, every one of the ten rows
// must be present with both keys and hold a value from one of the two sets the loop writes.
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
    // At most the one sibling that is renamed over the file the moment it gets its name.
    const QStringList left = Leftovers(dataDir_);
    // A .tmp copy is allowed here only because the process was killed; the final write below must
    // clear it.
    EXPECT_TRUE(left.isEmpty() || left == QStringList{"klava.ini.tmp"}) << left.join(' ').toStdString();

    const std::string text = Slurp(path_).toStdString();
    for (int row = 0; row < 10; ++row) {
      // The code's own row table supplies each row's key names and defaults.
      const BindingRow& r = kBindingRows[static_cast<size_t>(row)];
      const auto name = ini::FindValue(text, "notloc", r.nameKey);
      const auto code = ini::FindValue(text, "notloc", r.codeKey);
      ASSERT_TRUE(name && code) << "round " << round << ", row " << row << ":\n" << text;
      EXPECT_TRUE(*name == r.defaultName || *name == std::string(r.defaultName) + "-b") << *name;
      EXPECT_TRUE(*code == std::to_string(r.defaultCode) || *code == std::to_string(r.defaultCode + 1000))
          << *code;
    }
  }
  // The next write leaves nothing beside the file.
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Leftovers(dataDir_), QStringList{});
}

TEST_F(BindingsFileTest, ACopyLeftByAKilledWriterIsClearedByTheNextWrite) {
  Spit(path_, "[notloc]\nb1upb=1\n");
  Spit(path_ + ".tmp", "[notloc]\nb1upb=2\n");  // named, killed before the rename
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Leftovers(dataDir_), QStringList{});
  ReadMini(path_, keys, captions);
  EXPECT_EQ(keys[0].up, 1);
}

// Things that are not a file of ours where the file should be: read as no file, at once,
// and left exactly as they are by a write.
TEST_F(BindingsFileTest, OnlyAPlainFileOfSaneSizeIsReadOrReplaced) {
  // The padding is a comment line that brings the file to exactly kMaxBindingsFileBytes. ownLine
  // is 18 bytes, "; " makes 20, and 'x' fills the rest; one more byte goes past the bound.
  const QByteArray ownLine = "[notloc]\nb1upb=1\n";
  QByteArray atBound = ownLine + "; ";
  atBound += QByteArray(int(kMaxBindingsFileBytes) - atBound.size(), 'x');
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<bool()> unchanged;  // after a write, which must be refused; none: not tried
    int b1up;                           // what ReadMini makes of it
  };
  // Reading 84 for b1up means the thing was treated as no file; 1 means it was read. Trying to
  // read the pipe would block and the /dev/zero link would never end, so both must be rejected
  // before any read.
  const Case cases[] = {
      {"a named pipe nobody writes to",
       [&] { ASSERT_EQ(mkfifo(QFile::encodeName(path_).constData(), 0644), 0); },
       [&] {
         // lstat does not follow links, so it checks that the pipe itself is still there.
         struct stat st {};
         return lstat(QFile::encodeName(path_).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
       },
       84},
      {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path_)); },
       [&] { return QFileInfo(path_).symLinkTarget() == "/dev/zero"; }, 84},
      {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path_ + "/inside")); },
       [&] { return QFileInfo(path_ + "/inside").isDir(); }, 84},
      {"a file past the size bound", [&] { Spit(path_, atBound + "x"); },
       [&] { return QFileInfo(path_).size() == kMaxBindingsFileBytes + 1; }, 84},
      {"a file at the size bound is a file", [&] { Spit(path_, atBound); }, nullptr, 1},
  };
  for (const Case& c : cases) {
    c.arrange();
    KeyBindings keys{};
    KeyCaptions captions;
    ReadMini(path_, keys, captions);
    EXPECT_EQ(keys[0].up, c.b1up) << c.what;
    // The last code is checked too, so the other defaults must still be filled in whichever way
    // the thing was read.
    EXPECT_EQ(Codes(keys).back(), 107) << c.what;
    if (c.unchanged) {
      EXPECT_THROW(WriteMini(path_, keys, captions), BindingsWriteError) << c.what;
      EXPECT_TRUE(c.unchanged()) << c.what;
      EXPECT_EQ(Leftovers(dataDir_), QStringList{}) << c.what;
    }
    // Both removals run, since the case left either a file-like entry or a folder.
    QFile::remove(path_);
    QDir(path_).removeRecursively();
  }
}

// The byte-order mark stays at the front. b1upb keeps its place, and the missing keys follow in
// table order with the file's CRLF endings.
TEST_F(BindingsFileTest, AByteOrderMarkIsReadPastAndKept) {
  Spit(path_, "\xEF\xBB\xBF[notloc]\r\nb1upb=87\r\n");
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  ASSERT_EQ(keys[0].up, 87);
  WriteMini(path_, keys, captions);
  EXPECT_EQ(Slurp(path_),
            "\xEF\xBB\xBF[notloc]\r\nb1upb=87\r\nb1up=T\r\nb1down=G\r\nb1downb=71\r\nb1left=F\r\n"
            "b1leftb=70\r\nb1right=H\r\nb1rightb=72\r\nb1bomb=Q\r\nb1bombb=81\r\nb2up=Up\r\nb2upb=38\r\n"
            "b2down=Down\r\nb2downb=40\r\nb2left=Left\r\nb2leftb=37\r\nb2right=Right\r\nb2rightb=39\r\n"
            "b2bomb=Num +\r\nb2bombb=107\r\n");
}

// The whole upper half of the code page against the system's own converter.
TEST_F(BindingsFileTest, SingleByteNamesReadAsWindows1251) {
  // Every byte from 0x80 to 0xFF except 0x98, converted by iconv, is the expected text for the
  // reader's own conversion.
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (b != 0x98) high += static_cast<char>(b);  // 0x98 has no character in the code page
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Four output bytes per input byte leaves room for any UTF-8 sequence a single byte can become.
  // The resize below trims the unused room.
  std::string utf8(high.size() * 4, '\0');
  char* in = high.data();
  size_t inLeft = high.size();
  char* out = utf8.data();
  size_t outLeft = utf8.size();
  ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  utf8.resize(utf8.size() - outLeft);

  // The 'x' on each side shows whether the first or last byte is lost or merged.
  Spit(path_, QByteArray::fromStdString("[notloc]\nb1up=x" + high + "x\n"));
  KeyBindings keys{};
  KeyCaptions captions;
  ReadMini(path_, keys, captions);
  EXPECT_EQ(captions[0], "x" + QString::fromStdString(utf8) + "x");
}

// The file as one writer's WriteMini leaves it: set n has the codes 1000·n + the defaults and
// the names "<default>-n". Written out here, apart from the code's own row table.
QByteArray SetFile(int n) {
  // Pairs of key and default value in table order. Names become "<default>-n" and codes become
  // default + 1000 * n, so set 1 has b1up=T-1 and b1upb=1084.
  const char* const lines[][2] = {{"b1up", "T"},     {"b1upb", "84"},   {"b1down", "G"},
                                  {"b1downb", "71"},  {"b1left", "F"},   {"b1leftb", "70"},
                                  {"b1right", "H"},   {"b1rightb", "72"}, {"b1bomb", "Q"},
                                  {"b1bombb", "81"},  {"b2up", "Up"},    {"b2upb", "38"},
                                  {"b2down", "Down"}, {"b2downb", "40"}, {"b2left", "Left"},
                                  {"b2leftb", "37"},  {"b2right", "Right"}, {"b2rightb", "39"},
                                  {"b2bomb", "Num +"}, {"b2bombb", "107"}};
  QByteArray text = "[notloc]\n";
  // The lines alternate name, then code, which is why the flag flips on every pass.
  bool isName = true;  // names and codes take turns
  for (const auto& l : lines) {
    const QByteArray value = isName ? QByteArray(l[1]) + "-" + QByteArray::number(n)
                                    : QByteArray::number(QByteArray(l[1]).toInt() + 1000 * n);
    text += QByteArray(l[0]) + "=" + value + "\n";
    isName = !isName;
  }
  return text;
}

// Each trial starts two race writers from no file. Each one announces "ready" and waits for "go".
// The result must be exactly one writer's set, never a mix of lines from both.
TEST_F(BindingsFileTest, TwoInstancesConfirmingAtOnceNeverMixTheirKeys) {
  // Both writers start from no file, the case where an unordered pair loses the most. Each
  // trial releases two ready processes at the same moment.
  int mixed = 0;
  const int trials = 30;
  for (int trial = 0; trial < trials; ++trial) {
    QFile::remove(path_);
    QProcess writers[2];
    for (int n = 0; n < 2; ++n) {
      // n + 1 makes the writers write sets 1 and 2, the ones SetFile builds.
      writers[n].start(Helper(), {"race", path_, QString::number(n + 1)});
      ASSERT_TRUE(writers[n].waitForStarted(10000));
    }
    // Both writers must be ready before either is released, so they start their writes as close
    // together as possible.
    for (QProcess& w : writers) {
      QByteArray out;
      while (!out.contains("ready\n") && w.waitForReadyRead(20000)) out += w.readAllStandardOutput();
      ASSERT_TRUE(out.contains("ready\n")) << out.constData();
    }
    // QProcess holds written bytes until asked to deliver them: hand both over now.
    for (QProcess& w : writers) w.write("go\n");
    for (QProcess& w : writers) ASSERT_TRUE(w.waitForBytesWritten(10000));
    for (QProcess& w : writers) {
      ASSERT_TRUE(w.waitForFinished(30000));
      EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardOutput().constData();
    }
    const QByteArray text = Slurp(path_);
    // Any file other than a whole set 1 or a whole set 2 counts as mixed and is printed.
    if (text != SetFile(1) && text != SetFile(2)) {
      ++mixed;
      ADD_FAILURE() << "trial " << trial << " left:\n" << text.constData();
    }
  }
  EXPECT_EQ(mixed, 0) << "of " << trials << " trials";
}

}  // namespace
}  // namespace zemblox
