#include "assets/gen/assetgen.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.7079457843841379;  // -3 dBFS

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(size_t frames) : left(frames, 0.0), right(frames, 0.0) {}
  size_t size() const { return left.size(); }
};

// A small generator of our own so the noise is the same on every machine and compiler.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  double next() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return double(state_ >> 11) / double(1ull << 52) - 1.0;
  }

 private:
  uint64_t state_;
};

// One-pole low-pass with a cutoff that may change per sample.
class LowPass {
 public:
  double step(double x, double cutoffHz) {
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  double y_ = 0.0;
};

// Removes any DC, shapes the very ends so nothing clicks, and scales the loudest sample
// to -3 dBFS.
void finish(Stereo& s) {
  for (std::vector<double>* ch : {&s.left, &s.right}) {
    double x1 = 0, y1 = 0;
    for (double& v : *ch) {  // DC blocker, about 10 Hz
      const double y = v - x1 + 0.9986 * y1;
      x1 = v;
      y1 = y;
      v = y;
    }
    const size_t fadeIn = kRate / 1000, fadeOut = kRate / 50;
    for (size_t i = 0; i < fadeIn && i < ch->size(); ++i) (*ch)[i] *= double(i) / double(fadeIn);
    for (size_t i = 0; i < fadeOut && i < ch->size(); ++i) (*ch)[ch->size() - 1 - i] *= double(i) / double(fadeOut);
  }
  double peak = 0;
  for (size_t i = 0; i < s.size(); ++i) peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
  const double gain = peak > 0 ? kPeak / peak : 0;
  for (size_t i = 0; i < s.size(); ++i) {
    s.left[i] *= gain;
    s.right[i] *= gain;
  }
}

QByteArray wav(const Stereo& s) {
  const uint32_t dataBytes = uint32_t(s.size() * 4);
  QByteArray out;
  auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) out.append(char((v >> (8 * k)) & 0xff)); };
  auto u16 = [&](uint16_t v) { out.append(char(v & 0xff)); out.append(char(v >> 8)); };
  out.append("RIFF");
  u32(36 + dataBytes);
  out.append("WAVE");
  out.append("fmt ");
  u32(16);
  u16(1);          // PCM
  u16(2);          // stereo
  u32(kRate);
  u32(kRate * 4);  // bytes per second
  u16(4);          // block alignment
  u16(16);         // bits per sample
  out.append("data");
  u32(dataBytes);
  for (size_t i = 0; i < s.size(); ++i)
    for (double v : {s.left[i], s.right[i]}) {
      const long q = std::clamp(std::lround(v * 32767.0), -32768L, 32767L);
      u16(uint16_t(int16_t(q)));
    }
  return out;
}

// A blast: a deep falling thump under a rumble of noise that darkens as it dies away, with
// a little crackle; each channel gets its own noise so the boom feels wide. A soft
// saturation at the end makes it dense rather than spiky.
Stereo blast(size_t frames) {
  Stereo s(frames);
  Noise nl(0x5eed0001), nr(0x5eed0002), crackle(0x5eed0003);
  LowPass ll, lr, ll2, lr2;
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double attack = std::min(1.0, t / 0.006);
    const double thumpFreq = 34.0 + 70.0 * std::exp(-t / 0.08);
    phase += 2 * kPi * thumpFreq / kRate;
    const double thump = std::sin(phase) * std::exp(-t / 0.28) * attack;
    const double cutoff = 110.0 + 1800.0 * std::exp(-t / 0.07);
    const double body = std::exp(-t / 0.3) * attack;
    const double left = ll2.step(ll.step(nl.next(), cutoff), cutoff * 1.3) * body;
    const double right = lr2.step(lr.step(nr.next(), cutoff), cutoff * 1.3) * body;
    double pop = 0;
    if (t > 0.03 && t < 0.5 && crackle.next() > 0.997) pop = crackle.next() * 0.25 * std::exp(-t / 0.15);
    s.left[i] = 1.0 * thump + 4.0 * left + pop;
    s.right[i] = 1.0 * thump + 4.0 * right + pop;
  }
  double peak = 0;
  for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
  for (size_t i = 0; i < frames; ++i) {
    s.left[i] = std::tanh(2.2 * s.left[i] / peak);
    s.right[i] = std::tanh(2.2 * s.right[i] / peak);
  }
  return s;
}

// A pick-up: four bell notes rising an arpeggio (C, E, G, high C), each with a soft octave
// overtone, ringing over one another; the last rings out.
Stereo pickup(size_t frames) {
  Stereo s(frames);
  const double notes[] = {1046.50, 1318.51, 1567.98, 2093.00};
  for (int n = 0; n < 4; ++n) {
    const size_t start = size_t(n * 0.065 * kRate);
    const double decay = n == 3 ? 0.22 : 0.09;
    const double pan = 0.35 + 0.1 * n;  // the notes step slightly to the right
    for (size_t i = start; i < frames; ++i) {
      const double t = double(i - start) / kRate;
      const double env = std::min(1.0, t / 0.003) * std::exp(-t / decay);
      const double f = notes[n];
      const double v = env * (std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) * std::exp(-t / 0.04) +
                              0.12 * std::sin(6 * kPi * f * t) * std::exp(-t / 0.02));
      s.left[i] += v * (1.0 - pan);
      s.right[i] += v * pan;
    }
  }
  return s;
}

// A death: a tone that wails downwards, wobbling faster and wider as it falls, in a soft
// square-ish voice that fades as it sinks.
Stereo death(size_t frames) {
  Stereo s(frames);
  double phase = 0;
  const double length = double(frames) / kRate;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double u = t / length;
    const double base = 740.0 * std::pow(110.0 / 740.0, u);
    const double wobble = 1.0 + (0.02 + 0.07 * u) * std::sin(2 * kPi * (6.0 + 5.0 * u) * t);
    phase += 2 * kPi * base * wobble / kRate;
    double v = 0;
    for (int h = 1; h <= 7; h += 2) v += std::sin(h * phase) / h;  // a rounded square
    const double env = std::min(1.0, t / 0.01) * (1.0 - 0.75 * u) * (1.0 - std::pow(u, 6.0));
    s.left[i] = v * env;
    s.right[i] = v * env;
  }
  return s;
}

}  // namespace

void makeSounds(Output& out) {
  // Data sizes are fixed by the game: 39690, 35448 and 30773 stereo frames.
  Stereo one = blast(158760 / 4);
  Stereo two = pickup(141792 / 4);
  Stereo three = death(123092 / 4);
  for (Stereo* s : {&one, &two, &three}) finish(*s);
  out.raw("sound1.wav", wav(one));
  out.raw("sound2.wav", wav(two));
  out.raw("sound3.wav", wav(three));
}

}  // namespace assetgen
