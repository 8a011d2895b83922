// Rollback: run at once on a guess of the other player's input, and when the real input turns out
// different, go back to the saved state of that tick and run forward again within the same tick.
// The core knows nothing of the battle: it drives any simulation that can save, load and step.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <span>

#include "net/protocol.h"

namespace zemblox::net {

// Both players' control masks for one tick; index 0 is player 1 (the host).
using TickInput = std::array<uint8_t, 2>;

// Something a tick did that the player should hear or see once (a sound, say).
struct SimEvent {
  int32_t kind = 0;
  int32_t value = 0;
  friend auto operator<=>(const SimEvent&, const SimEvent&) = default;
};

// The events of one tick, in a fixed amount of room; a tick busier than that loses the rest.
class TickEvents {
 public:
  static constexpr std::size_t kCapacity = 32;
  void Add(SimEvent e) {
    if (count_ < kCapacity) items_[count_++] = e;
  }
  void Clear() { count_ = 0; }
  std::span<const SimEvent> view() const { return {items_.data(), count_}; }

 private:
  std::array<SimEvent, kCapacity> items_{};
  std::size_t count_ = 0;
};

template <typename S>
concept RollbackSimulation = std::copyable<typename S::State> &&
    requires(S& sim, const S& csim, typename S::State& out, const typename S::State& in,
             const TickInput& input, TickEvents& events) {
  csim.Save(out);
  sim.Load(in);
  sim.Step(input, events);
};

// How far we may run on guesses before waiting for the peer, in ticks.
constexpr uint32_t kMaxPrediction = 12;
constexpr uint32_t kMaxInputDelay = 3;

// The input delay for a measured round trip: the part of the trip that one or two ticks of our own
// delay can hide, so that a good link needs few corrections and a local one none at all.
inline uint32_t InputDelayFor(uint32_t roundTripMs, uint32_t tickMs) {
  if (tickMs == 0) return 0;
  return std::min<uint32_t>(kMaxInputDelay, roundTripMs / (2 * tickMs));
}

struct AdvanceResult {
  bool advanced = false;     // false: too far ahead of the peer, this tick waits
  uint32_t resimulated = 0;  // ticks run again because a guess was wrong
};

template <RollbackSimulation Sim>
class Rollback {
 public:
  using State = typename Sim::State;
  static constexpr uint32_t kStateRing = 16;   // > kMaxPrediction
  static constexpr uint32_t kInputRing = 128;  // > kMaxInputsPerPacket + kMaxPrediction + kMaxInputDelay

  // localPlayer: 0 for the host, 1 for the joiner. inputDelay: 0..kMaxInputDelay ticks.
  Rollback(Sim& sim, int localPlayer, uint32_t inputDelay, uint16_t round = 0)
      : sim_(sim), local_(localPlayer), delay_(std::min(inputDelay, kMaxInputDelay)), round_(round) {
    sim_.Save(states_[0]);
  }

  uint32_t Frame() const { return frame_; }  // the next tick to run
  uint32_t InputDelay() const { return delay_; }
  // Every tick before this one ran on real inputs of both players and will not change again.
  uint32_t ConfirmedFrame() const { return final_; }
  uint32_t PeerFrame() const { return peerNow_; }
  // The peer has every input of ours before this tick.
  uint32_t PeerAcknowledged() const { return peerAck_; }
  bool HeardPeer() const { return heardPeer_; }
  // How many corrections went back n ticks, for n = 1 .. kMaxPrediction.
  const std::array<uint64_t, kMaxPrediction + 1>& Corrections() const { return corrections_; }

  // Both players' inputs of a confirmed tick of the last kInputsKept, for the match's replay.
  static constexpr uint32_t kInputsKept = kInputRing / 2;
  TickInput ConfirmedInputs(uint32_t tick) const { return InputsOf(tick); }

  // One tick. localMask is our player's controls as they are now; they act after the input delay.
  // onEvent(tick, event) hears each event once, when first seen (late, during a correction, for an
  // event the guess had missed). onConfirmed(tick, stateAfterTick) hears every tick once, in order,
  // when it can no longer change.
  template <typename OnEvent, typename OnConfirmed>
  AdvanceResult Advance(uint8_t localMask, OnEvent&& onEvent, OnConfirmed&& onConfirmed) {
    AdvanceResult result;
    result.resimulated = Correct(onEvent);
    ReportConfirmed(onConfirmed);
    if (frame_ - std::min(remoteContiguous_, frame_) >= kMaxPrediction ||
        frame_ + delay_ + 1 - peerAck_ > kMaxInputsPerPacket)
      return result;
    local_inputs_[(frame_ + delay_) % kInputRing] = localMask & kMaskAll;
    RunTick(frame_, onEvent, false);
    ++frame_;
    sim_.Save(states_[frame_ % kStateRing]);
    final_ = std::min(remoteContiguous_, frame_);
    result.advanced = true;
    ReportConfirmed(onConfirmed);
    return result;
  }

  // Corrections and confirmations without running a new tick: a paused match still learns the
  // peer's inputs up to where both stopped, so both end up showing the same state.
  template <typename OnEvent, typename OnConfirmed>
  uint32_t Settle(OnEvent&& onEvent, OnConfirmed&& onConfirmed) {
    const uint32_t back = Correct(onEvent);
    ReportConfirmed(onConfirmed);
    return back;
  }

  // The state at the start of tick f (after tick f - 1), while it is still kept: the last
  // kStateRing ticks up to Frame().
  const State* StateBefore(uint32_t f) const {
    if (f > frame_ || frame_ - f >= kStateRing) return nullptr;
    return &states_[f % kStateRing];
  }

  // Our unacknowledged inputs, for the packet we send this tick.
  void FillInputs(Inputs& m) const {
    m.round = round_;
    m.ack = remoteContiguous_;
    m.now = frame_;
    m.first = peerAck_;
    const uint32_t produced = frame_ + delay_;
    m.count = static_cast<uint8_t>(std::min<uint32_t>(produced - peerAck_, kMaxInputsPerPacket));
    for (uint32_t i = 0; i < m.count; ++i) m.masks[i] = local_inputs_[(m.first + i) % kInputRing];
  }

  // The peer's packet: its inputs, and how far it has heard ours. Repeats and stale packets are
  // harmless; a packet of another round is ignored.
  void TakeInputs(const Inputs& m) {
    if (m.round != round_) return;
    heardPeer_ = true;
    peerAck_ = std::max(peerAck_, std::min(m.ack, frame_ + delay_));
    peerNow_ = std::max(peerNow_, m.now);
    for (uint32_t i = 0; i < m.count; ++i) {
      const uint32_t f = m.first + i;
      if (f < remoteContiguous_ || f >= frame_ + kInputRing / 2) continue;
      remote_inputs_[f % kInputRing] = m.masks[i] & kMaskAll;
      remote_known_[f % kInputRing] = true;
    }
    while (remote_known_[remoteContiguous_ % kInputRing]) {
      remote_known_[remoteContiguous_ % kInputRing] = false;  // the slot is reused kInputRing ticks on
      lastConfirmedRemote_ = remote_inputs_[remoteContiguous_ % kInputRing];
      ++remoteContiguous_;
    }
  }

 private:
  // The peer's input for tick f as best known now: the real one, or the latest one before it.
  uint8_t Guess(uint32_t f) const {
    if (f < remoteContiguous_) return remote_inputs_[f % kInputRing];
    for (uint32_t g = f + 1; g-- > remoteContiguous_;)
      if (remote_known_[g % kInputRing]) return remote_inputs_[g % kInputRing];
    return lastConfirmedRemote_;
  }

  TickInput InputsOf(uint32_t f) const {
    TickInput in{};
    in[local_] = f < delay_ ? 0 : local_inputs_[f % kInputRing];
    in[1 - local_] = Guess(f);
    return in;
  }

  template <typename OnEvent>
  uint32_t Correct(OnEvent& onEvent) {
    const uint32_t from = final_;
    final_ = std::min(remoteContiguous_, frame_);
    uint32_t wrong = frame_;
    for (uint32_t f = from; f < frame_; ++f) {
      if (used_remote_[f % kInputRing] != Guess(f)) {
        wrong = f;
        break;
      }
    }
    if (wrong == frame_) return 0;
    const uint32_t back = frame_ - wrong;
    ++corrections_[std::min(back, kMaxPrediction)];
    sim_.Load(states_[wrong % kStateRing]);
    for (uint32_t f = wrong; f < frame_; ++f) {
      RunTick(f, onEvent, true);
      sim_.Save(states_[(f + 1) % kStateRing]);
    }
    return back;
  }

  template <typename OnEvent>
  void RunTick(uint32_t f, OnEvent& onEvent, bool again) {
    const TickInput in = InputsOf(f);
    used_remote_[f % kInputRing] = in[1 - local_];
    scratch_.Clear();
    sim_.Step(in, scratch_);
    Seen& seen = seen_[f % kStateRing];
    if (!again) seen.count = 0;
    // Match this run's events against those already reported for the tick; only the unmatched are
    // new. What was reported stays on record, so an event a correction removed and a later one
    // brought back is still heard only once.
    std::array<bool, TickEvents::kCapacity> matched{};
    const std::size_t before = seen.count;
    for (const SimEvent& e : scratch_.view()) {
      bool found = false;
      for (std::size_t i = 0; i < before && !found; ++i) {
        if (!matched[i] && seen.events[i] == e) matched[i] = found = true;
      }
      if (found) continue;
      if (seen.count < seen.events.size()) seen.events[seen.count++] = e;
      onEvent(f, e);
    }
  }

  template <typename OnConfirmed>
  void ReportConfirmed(OnConfirmed& onConfirmed) {
    for (; reportedUpTo_ < final_; ++reportedUpTo_)
      onConfirmed(reportedUpTo_, static_cast<const State&>(states_[(reportedUpTo_ + 1) % kStateRing]));
  }

  struct Seen {
    std::array<SimEvent, TickEvents::kCapacity> events{};
    std::size_t count = 0;
  };

  Sim& sim_;
  int local_;
  uint32_t delay_;
  uint16_t round_;
  uint32_t frame_ = 0;
  uint32_t remoteContiguous_ = 0;  // every peer input before this tick has arrived
  uint32_t final_ = 0;             // ticks before this were run on their real peer input
  uint32_t reportedUpTo_ = 0;
  uint32_t peerAck_ = 0;  // the peer has every input of ours before this tick
  uint32_t peerNow_ = 0;
  bool heardPeer_ = false;
  uint8_t lastConfirmedRemote_ = 0;
  std::array<State, kStateRing> states_{};
  std::array<Seen, kStateRing> seen_{};
  std::array<uint8_t, kInputRing> local_inputs_{};
  std::array<uint8_t, kInputRing> remote_inputs_{};
  std::array<bool, kInputRing> remote_known_{};
  std::array<uint8_t, kInputRing> used_remote_{};
  std::array<uint64_t, kMaxPrediction + 1> corrections_{};
  TickEvents scratch_;
};

}  // namespace zemblox::net
