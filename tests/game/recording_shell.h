// A GameShell that only writes down what it is asked, one line per request, for tables of
// (state, event) -> (requests, state after).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_machine.h"
#include "game/virtual_keys.h"

namespace zemblox::test {

// The bindings the file gives when it has none of its own.
inline KeyBindings DefaultBindings() {
  return {KeyBinding{'T', 'G', 'F', 'H', 'Q'}, KeyBinding{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_ADD}};
}

class RecordingShell : public GameShell {
 public:
  std::vector<std::string> requests;
  KeyBindings file = DefaultBindings();  // what ReadMini finds
  std::vector<KeyBindings> written;      // every WriteMini that succeeded
  bool refuseWrites = false;
  bool tickRunning = false, clockRunning = false;
  bool panelShown = false;
  bool quit = false;
  std::vector<int32_t> sounds;

  // Frames are many; only the last picture counts.
  int frames = 0;

  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(requests);
    return r;
  }

  void StartTimer(BattleTimer t) override {
    Running(t) = true;
    requests.push_back(t == BattleTimer::Tick ? "start tick" : "start clock");
  }
  void StopTimer(BattleTimer t) override {
    Running(t) = false;
    requests.push_back(t == BattleTimer::Tick ? "stop tick" : "stop clock");
  }
  void DrawHeader(const BattleState&) override { requests.push_back("header"); }
  void DrawFrame(const BattleState&) override {
    ++frames;
    requests.push_back("frame");
  }
  void DrawRoundBanner(int32_t band) override { requests.push_back("banner " + std::to_string(band)); }
  void DrawPauseBanner() override { requests.push_back("pause banner"); }
  void DrawMenu(MenuPicture picture, int32_t item) override {
    requests.push_back(std::string(picture == MenuPicture::Menu ? "menu " : "help ") + std::to_string(item));
  }
  void Plaing(int32_t n) override { sounds.push_back(n); }
  void PrepareSounds() override { requests.push_back("prepare sounds"); }
  KeyBindings ReadMini() override {
    requests.push_back("read bindings");
    return file;
  }
  void WriteMini(const KeyBindings& keys) override {
    requests.push_back("write bindings");
    if (refuseWrites) throw std::runtime_error("Unable to write to klava.ini");
    written.push_back(keys);
    file = keys;
  }
  void ShowSetupPanel() override {
    panelShown = true;
    requests.push_back("show panel");
  }
  void HideSetupPanel() override {
    panelShown = false;
    requests.push_back("hide panel");
  }
  void Quit() override {
    quit = true;
    requests.push_back("quit");
  }

 private:
  bool& Running(BattleTimer t) { return t == BattleTimer::Tick ? tickRunning : clockRunning; }
};

// Round seeds 1, 2, 3 ... so that every run of a test meets the same arenas.
struct CountingSeeds {
  uint64_t next = 1;
  uint64_t operator()() { return next++; }
};

}  // namespace zemblox::test
