// The pads in the game: their steering goes into the game machine's one input path as a source of
// its own, their screen actions become the keys each screen answers to, and what they feel
// (holds taken up again as a round begins or resumes, a buzz on a death) follows the machine.
//
// No timer of its own: the window polls before each battle tick and, outside a round, from a
// coarse timer whose interval IdleIntervalMs gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "game/game_machine.h"
#include "pads/pad_hub.h"

namespace zemblox {

class GamePads {
 public:
  // padsChanged: a pad came, went or changed player (names to show, polling to adjust).
  GamePads(GameMachine& machine, PadHub::Options options, std::function<void()> padsChanged = {});
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  // Opens SDL and takes the pads already plugged in, when the options asked for a later start.
  void Start() { hub_.Start(); }

  PadHub& hub() { return hub_; }
  const PadHub& hub() const { return hub_; }

  // Everything the pads did since the last call, into the machine.
  void Poll();
  // The poll at the start of a battle tick: false when the pads have just ended the running
  // battle (a pause), and the tick must not run.
  // With no pad plugged in there is nothing to read: the tick leaves SDL alone, and the coarse
  // timer goes on looking for a pad plugged in (see IdleIntervalMs).
  bool PollBeforeTick() {
    if (TickPolls()) {
      Poll();
    } else {
      Settle();
    }
    return machine_.screenState() == stBattle;
  }
  // Whether the battle tick polls the pads itself, or the coarse timer must go on in a round.
  bool TickPolls() const { return hub_.ConnectedPads() > 0; }
  // After any event the window hands to the machine: a round that has just begun or resumed takes
  // up what the pads hold, and a player who has just died feels it on their pad.
  void Settle();
  // Between polls while no battle tick runs: often enough, with a pad that cannot wake the game
  // itself (see PadHub::WakeFiles), that a press on the menu feels immediate, and while SDL has a
  // buzz to stop; otherwise rare, only to notice a pad plugged in. Also rare while the window is
  // in the background, where the pads act on nothing and SDL keeps what they do for later.
  int IdleIntervalMs() const {
    const bool padNeedsLooking = hub_.ConnectedPads() > 0 && hub_.WindowActive() && !hub_.EveryPadWakes();
    return padNeedsLooking || hub_.RumbleRunning() ? 100 : 1000;
  }

 private:
  void Take(const PadEvent& event);
  void Act(PadAction action);
  void Tap(uint16_t key);

  GameMachine& machine_;
  std::function<void()> padsChanged_;
  ScreenState seen_;
  std::array<bool, 2> alive_{};
  PadHub hub_;  // last: it delivers the pads found at start while being built
};

}  // namespace zemblox
