// The key bindings file klava.ini: both players' ten key codes and
// the names shown on the setup panel's key buttons.
//
// The file is UTF-8 text as far as names go: names are written as UTF-8 (names the game itself
// produces are plain ASCII) and read as UTF-8, or as Windows-1251 when they are not valid UTF-8
// (files from the platform the game comes from). Lines the game does not own are kept byte for
// byte, whatever their encoding, and so is a byte-order mark at the start.
//
// Only a regular file of at most kMaxBindingsFileBytes is read; anything else in its place (a
// pipe, a device, a folder, a huge file) reads as no file and is never replaced. Writers take
// turns through an flock on the companion file "<file>.lock".
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "battle/battle.h"

namespace zemblox {

// The ten key-button captions, in the order of the rows below (SpeedButton1 ... SpeedButton10).
using KeyCaptions = std::array<QString, 10>;

struct BindingRow {
  const char* nameKey;
  const char* defaultName;
  const char* codeKey;
  int32_t defaultCode;
};

inline constexpr const char* kBindingsSection = "notloc";

// A real file is a few hundred bytes.
inline constexpr int64_t kMaxBindingsFileBytes = int64_t{1} << 20;

// The order in which the file is read and written; row n belongs to key button n + 1.
inline constexpr std::array<BindingRow, 10> kBindingRows{{
    {"b1up", "T", "b1upb", 84},
    {"b1down", "G", "b1downb", 71},
    {"b1left", "F", "b1leftb", 70},
    {"b1right", "H", "b1rightb", 72},
    {"b1bomb", "Q", "b1bombb", 81},
    {"b2up", "Up", "b2upb", 38},
    {"b2down", "Down", "b2downb", 40},
    {"b2left", "Left", "b2leftb", 37},
    {"b2right", "Right", "b2rightb", 39},
    {"b2bomb", "Num +", "b2bombb", 107},
}};

// The binding of a row: player row / 5, then up, down, left, right, bomb.
uint16_t& BindingCode(KeyBindings& keys, int row);
uint16_t BindingCode(const KeyBindings& keys, int row);

// data/klava.ini beside the executable when that data folder exists, else klava.ini in the
// user's configuration folder (GameFolders).
QString BindingsFilePath();

// A write the system refused. what() is "Unable to write to " + the file's full path (UTF-8).
class BindingsWriteError : public std::runtime_error {
 public:
  explicit BindingsWriteError(const QString& fullPath);
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// Sets one key and puts the whole file on disk before returning. The new contents are written
// beside the file and renamed over it, so a crash at any moment leaves either the old or the new
// file and no stray copy for long. A missing folder, a read-only file or folder, or something in
// the file's place that cannot be read (its other lines would be lost) throws BindingsWriteError.
void WriteProfileString(const QString& path, const char* section, const char* key,
                        const QString& value);

// Reads all ten codes (low 16 bits of the stored integer) and the ten names, with defaults for
// whatever is missing or unreadable.
void ReadMini(const QString& path, KeyBindings& keys, KeyCaptions& captions);

// Writes the ten names and codes in table order, one key at a time, holding the writer lock
// throughout so that another instance's WriteMini comes wholly before or after; stops at the
// first refused write by throwing BindingsWriteError, leaving the keys written before it in place.
void WriteMini(const QString& path, const KeyBindings& keys, const KeyCaptions& captions);

}  // namespace zemblox
