// Key events to virtual-key codes, and the release filter that keeps a held key held.
#include "controls/key_codes.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zemblox {
namespace {

// X11 scan codes are the evdev codes plus 8.
constexpr quint32 X(quint32 evdev) { return evdev + 8; }

// Builds a key event as the platform would deliver it. The scan code becomes the native scan code,
// the native virtual key and native modifiers stay 0, and a timestamp of 0 stands for "no
// timestamp", which the filter never pairs.
std::unique_ptr<QKeyEvent> Event(QEvent::Type type, quint32 scan, int key,
                                 Qt::KeyboardModifiers mods = {}, quint64 timestamp = 0) {
  auto e = std::make_unique<QKeyEvent>(type, key, mods, scan, 0, 0);
  e->setTimestamp(timestamp);
  return e;
}

// One row of the translation table: an event's scan code, Qt key and modifiers, and the
// virtual-key code VirtualKey must return for it.
struct TranslationCase {
  const char* what;
  quint32 scan;
  int key;
  Qt::KeyboardModifiers mods;
  uint16_t vk;
};

// The scan code decides when it is known. So a layout (0x415) or Shift (Key_Exclam on evdev 2)
// changes nothing, and 0x415 still gives 84. Without a usable scan code the Qt key and
// KeypadModifier decide, e.g. Key_Plus gives 107 with kp and 187 without; failing both gives 255.
TEST(VirtualKeyTest, Table) {
  const auto kp = Qt::KeypadModifier;
  const auto shift = Qt::ShiftModifier;
  const TranslationCase cases[] = {
      // From the scan code: what the key types does not matter.
      {"T", X(20), Qt::Key_T, {}, 84},
      {"T under a Russian layout", X(20), 0x415, {}, 84},
      {"Shift+1", X(2), Qt::Key_Exclam, shift, 49},
      {"Ctrl+Alt+G", X(34), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, 71},
      {"0", X(11), Qt::Key_0, {}, 48},
      {"=", X(13), Qt::Key_Equal, {}, 187},
      {"Shift+= is still =", X(13), Qt::Key_Plus, shift, 187},
      {"keypad plus", X(78), Qt::Key_Plus, kp, 107},
      {"keypad minus", X(74), Qt::Key_Minus, kp, 109},
      {"minus", X(12), Qt::Key_Minus, {}, 189},
      // Every keypad digit, with Num Lock on or off: the code follows the key, not the light.
      {"keypad 0", X(82), Qt::Key_0, kp, 96},
      {"keypad 0 with Num Lock off", X(82), Qt::Key_Insert, kp, 96},
      {"keypad 1 with Num Lock off", X(79), Qt::Key_End, kp, 97},
      {"keypad 2", X(80), Qt::Key_2, kp, 98},
      {"keypad 3 with Num Lock off", X(81), Qt::Key_PageDown, kp, 99},
      {"keypad 4", X(75), Qt::Key_4, kp, 100},
      {"keypad 5", X(76), Qt::Key_5, kp, 101},
      {"keypad 6 with Num Lock off", X(77), Qt::Key_Right, kp, 102},
      {"keypad 7", X(71), Qt::Key_7, kp, 103},
      {"keypad 8 with Num Lock off", X(72), Qt::Key_Up, kp, 104},
      {"keypad 8", X(72), Qt::Key_8, kp, 104},
      {"keypad 9", X(73), Qt::Key_9, kp, 105},
      {"keypad point", X(83), Qt::Key_Period, kp, 110},
      {"keypad slash", X(98), Qt::Key_Slash, kp, 111},
      {"keypad star", X(55), Qt::Key_Asterisk, kp, 106},
      {"Return", X(28), Qt::Key_Return, {}, 13},
      {"keypad Enter", X(96), Qt::Key_Enter, kp, 13},
      {"Esc", X(1), Qt::Key_Escape, {}, 27},
      {"left Shift", X(42), Qt::Key_Shift, {}, 16},
      {"right Shift", X(54), Qt::Key_Shift, {}, 16},
      {"left Ctrl", X(29), Qt::Key_Control, {}, 17},
      {"right Ctrl", X(97), Qt::Key_Control, {}, 17},
      {"Alt", X(56), Qt::Key_Alt, {}, 18},
      {"AltGr", X(100), Qt::Key_AltGr, {}, 18},
      {"F1", X(59), Qt::Key_F1, {}, 112},
      {"F10", X(68), Qt::Key_F10, {}, 121},
      {"F11", X(87), Qt::Key_F11, {}, 122},
      {"F12", X(88), Qt::Key_F12, {}, 123},
      {"cursor up", X(103), Qt::Key_Up, {}, 38},
      {"cursor left", X(105), Qt::Key_Left, {}, 37},
      {"cursor right", X(106), Qt::Key_Right, {}, 39},
      {"cursor down", X(108), Qt::Key_Down, {}, 40},
      {"Home", X(102), Qt::Key_Home, {}, 36},
      {"Delete", X(111), Qt::Key_Delete, {}, 46},
      {"Pause", X(119), Qt::Key_Pause, {}, 19},
      {"Print Screen", X(99), Qt::Key_Print, {}, 44},
      {"Caps Lock", X(58), Qt::Key_CapsLock, {}, 20},
      {"space", X(57), Qt::Key_Space, {}, 32},
      {";", X(39), Qt::Key_Semicolon, {}, 186},
      {",", X(51), Qt::Key_Comma, {}, 188},
      {".", X(52), Qt::Key_Period, {}, 190},
      {"/", X(53), Qt::Key_Slash, {}, 191},
      {"`", X(41), Qt::Key_QuoteLeft, {}, 192},
      {"[", X(26), Qt::Key_BracketLeft, {}, 219},
      {"\\", X(43), Qt::Key_Backslash, {}, 220},
      {"]", X(27), Qt::Key_BracketRight, {}, 221},
      {"'", X(40), Qt::Key_Apostrophe, {}, 222},
      {"Windows key", X(125), Qt::Key_Super_L, {}, 91},
      {"menu key", X(127), Qt::Key_Menu, {}, 93},
      // No scan code (offscreen, QTest): the Qt key stands in.
      {"T", 0, Qt::Key_T, {}, 84},
      {"Shift+1", 0, Qt::Key_Exclam, shift, 49},
      {"keypad plus", 0, Qt::Key_Plus, kp, 107},
      {"plus", 0, Qt::Key_Plus, {}, 187},
      {"keypad 0", 0, Qt::Key_0, kp, 96},
      {"keypad 7", 0, Qt::Key_7, kp, 103},
      {"keypad 9", 0, Qt::Key_9, kp, 105},
      {"keypad Enter", 0, Qt::Key_Enter, kp, 13},
      {"Return", 0, Qt::Key_Return, {}, 13},
      {"Esc", 0, Qt::Key_Escape, {}, 27},
      {"F10", 0, Qt::Key_F10, {}, 121},
      {"F12", 0, Qt::Key_F12, {}, 123},
      {"cursor down", 0, Qt::Key_Down, {}, 40},
      {"a scan code we do not know falls back", X(240), Qt::Key_A, {}, 65},
      // Neither: the code Windows gives keys without one.
      {"Cyrillic letter without scan code", 0, 0x415, {}, 255},
      {"nothing known", X(240), 0x01FFFFFF, {}, 255},
  };
  // Each case is sent as a KeyPress only. The message adds the scan code because several
  // descriptions ("T", "Esc", "keypad 0") appear once with a scan code and once with 0.
  for (const TranslationCase& c : cases) {
    EXPECT_EQ(VirtualKey(*Event(QEvent::KeyPress, c.scan, c.key, c.mods)), c.vk) << c.what << " (scan " << c.scan << ")";
  }
}

// Records what the filter hands on, in order: "down 84", "down 84 repeat", "up 84".
class Recorder {
 public:
  // The lambdas capture this and no context object, so the filter must not emit once the Recorder
  // is gone. held uses operator[], so a key never seen reads as not held.
  explicit Recorder(KeyFilter& filter) {
    QObject::connect(&filter, &KeyFilter::keyDown, [this](uint16_t vk, bool repeat) {
      log.push_back("down " + std::to_string(vk) + (repeat ? " repeat" : ""));
      held[vk] = true;
    });
    QObject::connect(&filter, &KeyFilter::keyUp, [this](uint16_t vk) {
      log.push_back("up " + std::to_string(vk));
      held[vk] = false;
    });
  }
  std::vector<std::string> log;
  std::map<uint16_t, bool> held;
};

// One step of a script: p = press, r = release; key T (evdev 20) or G (evdev 34).
struct Step {
  // kind is 'p' or 'r'. Any key other than 'T' plays as G, as Play shows. The timestamp is the
  // event's, and 0 means none.
  char kind;
  char key;
  quint64 timestamp;
};

void Play(KeyFilter& filter, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const quint32 scan = s.key == 'T' ? X(20) : X(34);
    const int key = s.key == 'T' ? Qt::Key_T : Qt::Key_G;
    // Each event is a temporary that is destroyed as soon as press or release returns.
    if (s.kind == 'p') filter.press(*Event(QEvent::KeyPress, scan, key, {}, s.timestamp));
    else filter.release(*Event(QEvent::KeyRelease, scan, key, {}, s.timestamp));
  }
}

struct FilterCase {
  const char* what;
  std::vector<Step> steps;
  // The expected log is compared only after waiting for the timer, so releases the filter held
  // back are included.
  std::vector<std::string> log;  // after every held release has come out
};

TEST(KeyFilterTest, Scripts) {
  const FilterCase cases[] = {
      {"a tap", {{'p', 'T', 100}, {'r', 'T', 180}}, {"down 84", "up 84"}},
      {"a hold: X11 repeats as release + press with one timestamp",
       {{'p', 'T', 100}, {'r', 'T', 600}, {'p', 'T', 600}, {'r', 'T', 640}, {'p', 'T', 640},
        {'r', 'T', 900}},
       {"down 84", "down 84 repeat", "down 84 repeat", "up 84"}},
      {"a quick second tap is two taps",
       {{'p', 'T', 100}, {'r', 'T', 150}, {'p', 'T', 151}, {'r', 'T', 200}},
       {"down 84", "up 84", "down 84", "up 84"}},
      {"another key's press delivers the release first",
       {{'p', 'T', 100}, {'r', 'T', 150}, {'p', 'G', 150}, {'r', 'G', 200}},
       {"down 84", "up 84", "down 71", "up 71"}},
      {"two releases keep their order",
       {{'p', 'T', 100}, {'p', 'G', 110}, {'r', 'T', 150}, {'r', 'G', 160}},
       {"down 84", "down 71", "up 84", "up 71"}},
      {"a held key repeating around another key's taps",
       {{'p', 'T', 100}, {'r', 'T', 600}, {'p', 'T', 600}, {'p', 'G', 610}, {'r', 'G', 620},
        {'r', 'T', 640}, {'p', 'T', 640}, {'r', 'T', 700}},
       {"down 84", "down 84 repeat", "down 71", "up 71", "down 84 repeat", "up 84"}},
      {"repeats without releases (other systems) are repeats",
       {{'p', 'T', 100}, {'p', 'T', 600}, {'r', 'T', 700}},
       {"down 84", "down 84 repeat", "up 84"}},
      {"events without timestamps are never paired up",
       {{'p', 'T', 0}, {'r', 'T', 0}, {'p', 'T', 0}, {'r', 'T', 0}},
       {"down 84", "up 84", "down 84", "up 84"}},
  };
  // A fresh filter and recorder per case keep one script's held keys and pending release out of
  // the next. Trace of the hold: the release at 600 waits, and the press at 600 has the same
  // timestamp, so the pair is swallowed and the press becomes "down 84 repeat". In the quick
  // second tap, 150 and 151 differ, so both come out as taps.
  for (const FilterCase& c : cases) {
    KeyFilter filter;
    Recorder rec(filter);
    Play(filter, c.steps);
    // Waits up to 2000 ms for at least as many entries as expected, letting the release timer
    // fire. The extra processEvents then delivers anything still queued, so an unexpected extra
    // entry fails the EXPECT_EQ.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rec.log.size() >= c.log.size(); }, 2000)) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.log, c.log) << c.what;
  }
}

TEST(KeyFilterTest, AReleaseIsHeldBackUntilTheNextEventOrTheTimer) {
  // A long delay so that only the next event or an explicit flush can let the release out.
  KeyFilter filter(nullptr, 60000);
  Recorder rec(filter);
  Play(filter, {{'p', 'T', 100}, {'r', 'T', 600}});
  // Processing events here would let a timer set to a short delay fire. held[84] staying true
  // shows the release is still pending.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rec.held[84]) << "the release came out before anything could cancel it";
  Play(filter, {{'p', 'T', 600}});  // the repeat's press: the key never went up
  EXPECT_TRUE(rec.held[84]);
  Play(filter, {{'r', 'T', 900}});
  // flush lets the pending release at 900 out at once instead of after the 60000 delay.
  filter.flush();
  EXPECT_FALSE(rec.held[84]);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"down 84", "down 84 repeat", "up 84"}));

  // With the usual short delay the timer lets it out by itself.
  KeyFilter quick;
  // Default construction uses the short delay. Nothing is flushed, so only the timer can clear
  // held[71] within the 2000 ms wait.
  Recorder quickRec(quick);
  Play(quick, {{'p', 'G', 100}, {'r', 'G', 200}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !quickRec.held[71]; }, 2000));
}

TEST(KeyFilterTest, ResetForgetsHeldKeysAndDropsHeldReleases) {
  KeyFilter filter(nullptr, 60000);
  Recorder rec(filter);
  // Leaves T and G down in the filter and G's release pending.
  Play(filter, {{'p', 'T', 100}, {'p', 'G', 110}, {'r', 'G', 200}});
  // reset emits no "up" for T or G, and the flush afterwards has no pending release to let out.
  filter.reset();
  filter.flush();
  // Comes out as a plain "down 84" rather than a repeat, because reset made the filter forget T
  // was down.
  Play(filter, {{'p', 'T', 300}});
  EXPECT_EQ(rec.log, (std::vector<std::string>{"down 84", "down 71", "down 84"}));
}

}  // namespace
}  // namespace zemblox
