#include "audio/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vx::audio {
namespace {

constexpr int kFxRate = 48000;
constexpr int kMusicRate = 22050;
constexpr float kPeak = 0.70794578f;  // -3 dBFS
constexpr double kPi = 3.14159265358979323846;

// ---- building blocks ----------------------------------------------------------

// One cycle of a waveform, looked up with linear interpolation: much cheaper
// than calling sin() for every harmonic of every sample.
class Wave {
public:
    static constexpr int kSize = 2048;
    explicit Wave(std::initializer_list<float> harmonicAmps) {
        float peak = 0.f;
        for (int i = 0; i <= kSize; ++i) {
            double v = 0.0;
            int k = 1;
            for (float a : harmonicAmps) v += a * std::sin(2.0 * kPi * k++ * i / kSize);
            table_[i] = static_cast<float>(v);
            peak = std::max(peak, std::fabs(table_[i]));
        }
        for (float& v : table_) v /= peak;
    }
    // `cycles`: phase in whole cycles (only the fraction matters).
    float at(double cycles) const {
        const double p = (cycles >= 0.0 && cycles < 1.0 ? cycles : cycles - std::floor(cycles)) * kSize;
        const int i = static_cast<int>(p);
        const float f = static_cast<float>(p - i);
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

private:
    std::array<float, kSize + 1> table_{};
};

const Wave& sine() {
    static const Wave w{1.f};
    return w;
}
// Soft square: odd harmonics only, rolled off; reads as an electronic alert.
const Wave& softSquare() {
    static const Wave w{1.f, 0.f, 0.3f, 0.f, 0.15f, 0.f, 0.07f};
    return w;
}
// Brass-like: all harmonics falling off gently.
const Wave& brass() {
    static const Wave w{1.f, 0.6f, 0.45f, 0.3f, 0.2f, 0.12f, 0.08f, 0.05f};
    return w;
}
// Mellow: for pads and bass.
const Wave& mellow() {
    static const Wave w{1.f, 0.35f, 0.15f, 0.07f, 0.03f};
    return w;
}
// Voice-like buzz for the groan (many harmonics, formant filter afterwards).
const Wave& buzz() {
    static const Wave w{1.f, 0.7f, 0.55f, 0.45f, 0.35f, 0.28f, 0.22f, 0.17f, 0.13f, 0.1f};
    return w;
}

// Fixed-seed white noise (xorshift32), so every run makes the same samples.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1u) {}
    float operator()() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ >> 8) * (2.f / 16777216.f) - 1.f;
    }

private:
    std::uint32_t s_;
};

enum class Filter { None, Low, High, Band };

// Second-order filter (the well-known cookbook forms), transposed direct form II.
class Biquad {
public:
    void set(Filter type, double freq, double q, int rate) {
        type_ = type;
        if (type == Filter::None) return;
        freq = std::clamp(freq, 10.0, rate * 0.45);
        const double w0 = 2.0 * kPi * freq / rate;
        const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * std::max(q, 0.05));
        double b0, b1, b2;
        if (type == Filter::Low) {
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        } else if (type == Filter::High) {
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        } else {
            b0 = alpha, b1 = 0, b2 = -alpha;
        }
        const double a0 = 1 + alpha;
        b0_ = static_cast<float>(b0 / a0), b1_ = static_cast<float>(b1 / a0),
        b2_ = static_cast<float>(b2 / a0);
        a1_ = static_cast<float>(-2 * c / a0), a2_ = static_cast<float>((1 - alpha) / a0);
    }
    float operator()(float x) {
        if (type_ == Filter::None) return x;
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    Filter type_ = Filter::None;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Linear attack, then exponential decay with time constant `decay` (0 = hold),
// and a linear release over the last `release` seconds of `dur`.
struct Envelope {
    double attack = 0.001, decay = 0.1, release = 0.005;
};

class EnvelopeRun {
public:
    EnvelopeRun(const Envelope& e, double dur, int rate)
        : attackN_(std::max(1.0, e.attack * rate)),
          decayK_(e.decay > 0 ? std::exp(-1.0 / (e.decay * rate)) : 1.0),
          releaseStart_((dur - e.release) * rate),
          releaseN_(std::max(1.0, e.release * rate)) {}
    float next() {
        double v = i_ < attackN_ ? i_ / attackN_ : (level_ *= decayK_);
        if (i_ > releaseStart_) v *= std::max(0.0, 1.0 - (i_ - releaseStart_) / releaseN_);
        ++i_;
        return static_cast<float>(v);
    }

private:
    double attackN_, decayK_, releaseStart_, releaseN_;
    double level_ = 1.0;
    double i_ = 0.0;
};

struct ToneParams {
    const Wave* wave = nullptr;  // sine when null
    double freq = 440.0;
    double endFreq = 0.0;  // glide target (0 = steady)
    double glide = 0.05;   // glide time constant, seconds
    double dur = 0.2;
    Envelope env;
    double vibratoHz = 0.0, vibratoDepth = 0.0;  // depth as a fraction of the frequency
    double tremoloHz = 0.0, tremoloDepth = 0.0;
    double detuneCents = 0.0;
};

std::vector<float> tone(int rate, const ToneParams& s) {
    const auto n = static_cast<std::size_t>(s.dur * rate);
    std::vector<float> out(n);
    const Wave& w = s.wave ? *s.wave : sine();
    EnvelopeRun env(s.env, s.dur, rate);
    const double base = s.freq * std::pow(2.0, s.detuneCents / 1200.0);
    const double target = s.endFreq > 0 ? s.endFreq * std::pow(2.0, s.detuneCents / 1200.0) : base;
    const double glideK = s.endFreq > 0 ? std::exp(-1.0 / (s.glide * rate)) : 0.0;
    double excess = base - target;  // decays towards the target
    const Wave& lfo = sine();
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double f = target + excess;
        excess *= glideK;
        if (s.vibratoHz > 0) f *= 1.0 + s.vibratoDepth * lfo.at(s.vibratoHz * t);
        float v = w.at(phase) * env.next();
        if (s.tremoloHz > 0)
            v *= static_cast<float>(1.0 - s.tremoloDepth * (0.5 + 0.5 * lfo.at(s.tremoloHz * t)));
        out[i] = v;
        phase += f / rate;
        if (phase >= 1.0) phase -= 1.0;
    }
    return out;
}

struct NoiseParams {
    Filter filter = Filter::None;
    double freq = 1000.0;
    double endFreq = 0.0;  // filter sweep target (0 = fixed)
    double sweep = 0.1;    // sweep time constant, seconds
    double q = 0.707;
    int stages = 1;  // filters in series (steeper)
    double dur = 0.1;
    Envelope env;
    bool swell = false;  // sin^2 rise and fall over dur instead of env
};

std::vector<float> noise(int rate, const NoiseParams& s, Noise& rng) {
    const auto n = static_cast<std::size_t>(s.dur * rate);
    std::vector<float> out(n);
    std::array<Biquad, 3> f;
    const int stages = std::clamp(s.stages, 1, 3);
    double freq = s.freq;
    const double sweepK = s.endFreq > 0 ? std::exp(-16.0 / (s.sweep * rate)) : 1.0;
    EnvelopeRun env(s.env, s.dur, rate);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 16 == 0) {
            for (int k = 0; k < stages; ++k) f[k].set(s.filter, freq, s.q, rate);
            if (s.endFreq > 0) freq = s.endFreq + (freq - s.endFreq) * sweepK;
        }
        float x = rng();
        for (int k = 0; k < stages; ++k) x = f[k](x);
        float e;
        if (s.swell) {
            const double sn = std::sin(kPi * static_cast<double>(i) / static_cast<double>(n));
            e = static_cast<float>(sn * sn);
        } else {
            e = env.next();
        }
        out[i] = x * e;
    }
    return out;
}

// A mono effect being put together at 48000 Hz.
class Fx {
public:
    explicit Fx(double seconds) : s_(static_cast<std::size_t>(seconds * kFxRate)) {}
    void add(double start, const std::vector<float>& ev, float gain) {
        const auto s0 = static_cast<std::size_t>(std::max(0.0, start) * kFxRate);
        for (std::size_t i = 0; i < ev.size() && s0 + i < s_.size(); ++i) s_[s0 + i] += ev[i] * gain;
    }
    void tone(double start, const ToneParams& params, float gain) {
        add(start, audio::tone(kFxRate, params), gain);
    }
    void noise(double start, const NoiseParams& params, float gain) {
        add(start, audio::noise(kFxRate, params, rng_), gain);
    }
    // Adds delayed, darker copies of what is there so far (a simple echo).
    void echo(double delay, float gain, double cutoff) {
        const auto d = static_cast<std::size_t>(delay * kFxRate);
        Biquad lp;
        lp.set(Filter::Low, cutoff, 0.707, kFxRate);
        std::vector<float> dry = s_;
        for (std::size_t i = d; i < s_.size(); ++i) s_[i] += lp(dry[i - d]) * gain;
    }
    void seed(std::uint32_t s) { rng_ = Noise(s); }
    std::vector<float>& samples() { return s_; }

private:
    std::vector<float> s_;
    Noise rng_{0x5eed1234u};
};

void normalise(std::vector<float>& s) {
    float peak = 0.f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak <= 0.f) return;
    const float g = kPeak / peak;
    for (float& v : s) v *= g;
}

// One-off sound: short fades against clicks, then normalised.
AudioClipPtr finish(const char* name, Fx& fx, double fadeIn = 0.001, double fadeOut = 0.01) {
    std::vector<float>& s = fx.samples();
    const auto in = static_cast<std::size_t>(fadeIn * kFxRate);
    const auto out = std::min(s.size(), static_cast<std::size_t>(fadeOut * kFxRate));
    for (std::size_t i = 0; i < in && i < s.size(); ++i) s[i] *= static_cast<float>(i) / in;
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
    normalise(s);
    return AudioClip::create(name, 1, kFxRate, std::move(s));
}

// A loop being put together: events wrap around the end into the start, so
// the last sample runs on into the first as smoothly as anywhere else.
class Loop {
public:
    Loop(double seconds, int rate, int channels)
        : rate_(rate),
          channels_(channels),
          frames_(static_cast<std::size_t>(seconds * rate)),
          s_(frames_ * channels) {}
    // pan -1 left .. +1 right (equal power); mono loops ignore it.
    void add(double start, const std::vector<float>& ev, float gain, float pan = 0.f) {
        const auto s0 = static_cast<std::size_t>(std::llround(start * rate_)) % frames_;
        const double a = (std::clamp(pan, -1.f, 1.f) + 1.0) * kPi / 4.0;
        const float gl = gain * static_cast<float>(channels_ == 2 ? std::cos(a) * std::sqrt(2.0) : 1.0);
        const float gr = gain * static_cast<float>(channels_ == 2 ? std::sin(a) * std::sqrt(2.0) : 1.0);
        std::size_t f = s0;
        for (std::size_t i = 0; i < ev.size(); ++i) {
            if (channels_ == 1) {
                s_[f] += ev[i] * gain;
            } else {
                s_[2 * f] += ev[i] * gl;
                s_[2 * f + 1] += ev[i] * gr;
            }
            if (++f == frames_) f = 0;
        }
    }
    int rate() const { return rate_; }
    AudioClipPtr finish(const char* name) {
        normalise(s_);
        return AudioClip::create(name, channels_, rate_, std::move(s_));
    }

private:
    int rate_, channels_;
    std::size_t frames_;
    std::vector<float> s_;
};

double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

ToneParams note(const Wave& w, double freq, double dur, double attack, double decay, double release) {
    ToneParams t;
    t.wave = &w;
    t.freq = freq;
    t.dur = dur;
    t.env = {attack, decay, release};
    return t;
}

NoiseParams burst(Filter filter, double freq, double q, double dur, double decay, double attack = 0.0005) {
    NoiseParams n;
    n.filter = filter;
    n.freq = freq;
    n.q = q;
    n.dur = dur;
    n.env = {attack, decay, std::min(0.005, dur / 4)};
    return n;
}

// A sine whose pitch drops quickly: the body of thuds, kicks and booms.
ToneParams drop(double from, double to, double glide, double dur, double decay, double attack = 0.001) {
    ToneParams t = note(sine(), from, dur, attack, decay, std::min(0.01, dur / 4));
    t.endFreq = to;
    t.glide = glide;
    return t;
}

}  // namespace

// ---- effects ----------------------------------------------------------------------

AudioClipPtr SoundSynth::click() {
    Fx fx(0.06);
    fx.seed(101);
    fx.tone(0, note(sine(), 2400, 0.05, 0.0005, 0.006, 0.004), 1.f);
    fx.tone(0, note(sine(), 3600, 0.03, 0.0005, 0.004, 0.004), 0.4f);
    fx.noise(0, burst(Filter::Band, 4000, 1.5, 0.02, 0.002), 0.8f);
    return finish("click", fx, 0.0003, 0.005);
}

AudioClipPtr SoundSynth::weaponClick() {
    Fx fx(0.16);
    fx.seed(102);
    // Trigger break: a small metallic tick...
    fx.noise(0, burst(Filter::Band, 3500, 2.0, 0.03, 0.004), 1.f);
    fx.tone(0, note(sine(), 1850, 0.06, 0.0005, 0.012, 0.005), 0.5f);
    fx.tone(0, note(sine(), 4120, 0.04, 0.0005, 0.008, 0.005), 0.3f);
    fx.tone(0, note(sine(), 6300, 0.03, 0.0005, 0.005, 0.005), 0.2f);
    // ...then the hammer falling on nothing.
    fx.noise(0.03, burst(Filter::Band, 1800, 1.5, 0.04, 0.006), 0.7f);
    fx.tone(0.03, note(sine(), 650, 0.08, 0.0008, 0.015, 0.01), 0.5f);
    fx.tone(0.03, note(sine(), 180, 0.1, 0.001, 0.02, 0.01), 0.4f);
    return finish("weaponClick", fx);
}

AudioClipPtr SoundSynth::bulletHit() {
    Fx fx(0.4);
    fx.seed(103);
    fx.noise(0, burst(Filter::High, 2500, 0.707, 0.06, 0.008), 1.f);          // crack
    fx.tone(0, drop(160, 50, 0.04, 0.35, 0.07), 1.f);                         // thud
    fx.noise(0, burst(Filter::Low, 600, 0.707, 0.3, 0.05), 0.6f);             // body
    fx.noise(0.02, burst(Filter::Band, 1200, 1.0, 0.35, 0.12, 0.004), 0.2f);  // debris
    return finish("bulletHit", fx);
}

AudioClipPtr SoundSynth::enemyDown() {
    Fx fx(1.0);
    fx.seed(104);
    fx.tone(0, drop(95, 38, 0.08, 0.6, 0.12), 1.f);                          // body hits the ground
    fx.noise(0.02, burst(Filter::Low, 400, 0.707, 0.4, 0.1, 0.002), 0.35f);  // cloth and dust
    // Groan: a buzz falling an octave, with a little vibrato, through a vowel-like formant.
    ToneParams g = note(buzz(), 200, 0.9, 0.05, 0.35, 0.15);
    g.endFreq = 95;
    g.glide = 0.35;
    g.vibratoHz = 5.0;
    g.vibratoDepth = 0.02;
    std::vector<float> groan = tone(kFxRate, g);
    Biquad formant, soften;
    formant.set(Filter::Band, 650, 1.2, kFxRate);
    soften.set(Filter::Low, 1500, 0.707, kFxRate);
    for (float& v : groan) v = soften(formant(v) * 2.f + v * 0.15f);
    fx.add(0.04, groan, 0.5f);
    return finish("enemyDown", fx);
}

AudioClipPtr SoundSynth::headshot() {
    Fx fx(0.8);
    fx.seed(105);
    // Ping: a small bell's inharmonic partials, the high ones dying first.
    const double f = 2200;
    const std::array<std::array<double, 3>, 4> partials{
        {{1.0, 1.0, 0.35}, {2.76, 0.5, 0.18}, {5.40, 0.25, 0.09}, {8.93, 0.12, 0.05}}};
    for (const auto& p : partials)
        fx.tone(0, note(sine(), f * p[0], 0.78, 0.0005, p[2], 0.02), static_cast<float>(p[1]));
    fx.noise(0, burst(Filter::High, 5000, 0.707, 0.02, 0.003), 0.6f);
    // Whoosh: a band of noise that sweeps up as it swells and fades.
    NoiseParams w;
    w.filter = Filter::Band;
    w.freq = 400;
    w.endFreq = 2800;
    w.sweep = 0.25;
    w.q = 1.5;
    w.dur = 0.7;
    w.swell = true;
    fx.noise(0.05, w, 0.35f);
    return finish("headshot", fx);
}

AudioClipPtr SoundSynth::enemySpotted() {
    Fx fx(0.6);
    ToneParams hi = note(softSquare(), 880, 0.14, 0.005, 0.0, 0.02);
    fx.tone(0, hi, 0.6f);
    fx.tone(0, note(sine(), 440, 0.14, 0.005, 0.0, 0.02), 0.3f);
    ToneParams up = note(softSquare(), midi(86), 0.43, 0.005, 0.25, 0.05);  // a fourth higher
    up.tremoloHz = 12.0;
    up.tremoloDepth = 0.3;
    fx.tone(0.16, up, 0.6f);
    fx.tone(0.16, note(sine(), midi(74), 0.43, 0.005, 0.25, 0.05), 0.3f);
    return finish("enemySpotted", fx);
}

AudioClipPtr SoundSynth::levelStart() {
    Fx fx(1.0);
    const std::array<int, 4> notes{72, 76, 79, 84};  // C5 E5 G5 C6
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool last = i + 1 == notes.size();
        const double start = 0.1 * static_cast<double>(i);
        const double dur = last ? 1.0 - start : 0.3;
        fx.tone(start, note(brass(), midi(notes[i]), dur, 0.012, last ? 0.35 : 0.12, last ? 0.15 : 0.05),
                last ? 0.8f : 0.6f);
        // An octave below, quieter, for weight.
        fx.tone(start, note(sine(), midi(notes[i] - 12), dur, 0.012, last ? 0.35 : 0.12, 0.05), 0.3f);
    }
    return finish("levelStart", fx);
}

AudioClipPtr SoundSynth::levelComplete() {
    Fx fx(1.6);
    const std::array<int, 3> pickup{67, 72, 76};  // G4 C5 E5
    for (std::size_t i = 0; i < pickup.size(); ++i)
        fx.tone(0.12 * static_cast<double>(i), note(brass(), midi(pickup[i]), 0.25, 0.01, 0.15, 0.05), 0.5f);
    const double at = 0.36;
    const double dur = 1.6 - at;
    for (int n : {72, 76, 79, 84}) fx.tone(at, note(brass(), midi(n), dur, 0.02, 0.6, 0.3), 0.4f);
    fx.tone(at, note(sine(), midi(48), dur, 0.02, 0.5, 0.3), 0.6f);     // C3 bass
    ToneParams sparkle = note(sine(), midi(96), 0.8, 0.005, 0.2, 0.1);  // C7 glint on top
    sparkle.tremoloHz = 9.0;
    sparkle.tremoloDepth = 0.5;
    fx.tone(at, sparkle, 0.12f);
    return finish("levelComplete", fx);
}

AudioClipPtr SoundSynth::typing() {
    Fx fx(0.05);
    fx.seed(109);
    fx.noise(0, burst(Filter::Band, 3000, 1.0, 0.02, 0.002), 1.f);
    fx.tone(0, note(sine(), 1400, 0.02, 0.0005, 0.004, 0.004), 0.4f);
    fx.tone(0.004, note(sine(), 220, 0.04, 0.0008, 0.008, 0.008), 0.5f);  // key bottoming out
    return finish("typing", fx, 0.0003, 0.005);
}

AudioClipPtr SoundSynth::announcement() {
    Fx fx(1.6);
    // Ding-dong: two bell tones a major third apart.
    const std::array<std::array<double, 3>, 5> bell{
        {{1.0, 1.0, 0.8}, {2.0, 0.6, 0.5}, {2.4, 0.35, 0.3}, {3.0, 0.25, 0.25}, {4.2, 0.15, 0.15}}};
    const std::array<std::pair<double, int>, 2> strikes{{{0.0, 76}, {0.45, 72}}};  // E5, C5
    for (const auto& [at, n] : strikes)
        for (const auto& p : bell)
            fx.tone(at, note(sine(), midi(n) * p[0], 1.6 - at, 0.002, p[2], 0.2), static_cast<float>(p[1]));
    return finish("announcement", fx);
}

AudioClipPtr SoundSynth::gunfire() {
    // Distant rifles: uneven shots, every tail inside the loop so it can repeat.
    Loop loop(1.6, kFxRate, 1);
    Noise rng(110);
    const std::array<double, 9> shots{0.005, 0.115, 0.235, 0.52, 0.61, 0.715, 0.83, 1.12, 1.23};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const float level = 0.7f + 0.3f * static_cast<float>(i % 3) / 2.f;
        loop.add(shots[i], noise(kFxRate, burst(Filter::High, 3000, 0.707, 0.03, 0.004, 0.0008), rng),
                 0.5f * level);
        loop.add(shots[i], noise(kFxRate, burst(Filter::Low, 1800, 0.707, 0.25, 0.035, 0.0008), rng), level);
        loop.add(shots[i], tone(kFxRate, drop(90 + 10.0 * (i % 2), 60, 0.03, 0.25, 0.05)), 0.6f * level);
    }
    return loop.finish("gunfire");
}

AudioClipPtr SoundSynth::stamp() {
    Fx fx(0.45);
    fx.seed(112);
    fx.tone(0, drop(120, 55, 0.03, 0.4, 0.06), 1.f);                          // thud of the handle
    fx.noise(0, burst(Filter::Low, 900, 0.707, 0.12, 0.02), 0.8f);            // rubber slapping down
    fx.noise(0, burst(Filter::Band, 1800, 1.2, 0.06, 0.01), 0.3f);            // paper
    fx.noise(0.006, burst(Filter::Low, 300, 0.707, 0.2, 0.04, 0.002), 0.4f);  // desk
    return finish("stamp", fx);
}

AudioClipPtr SoundSynth::gunshot() {
    Fx fx(1.6);
    fx.seed(113);
    fx.noise(0, burst(Filter::None, 0, 0.707, 0.01, 0.0015, 0.0002), 1.f);  // muzzle crack
    fx.noise(0, burst(Filter::High, 3000, 0.707, 0.05, 0.006, 0.0002), 0.7f);
    NoiseParams tail = burst(Filter::Low, 6000, 0.707, 1.2, 0.25, 0.001);  // blast, darkening
    tail.endFreq = 500;
    tail.sweep = 0.15;
    tail.stages = 2;
    tail.env.release = 0.2;
    fx.noise(0, tail, 0.8f);
    fx.tone(0, drop(110, 42, 0.06, 1.2, 0.35, 0.002), 1.f);  // boom
    fx.echo(0.28, 0.25f, 1500);                              // off the buildings
    fx.echo(0.55, 0.1f, 900);
    return finish("gunshot", fx, 0.0002, 0.05);
}

AudioClipPtr SoundSynth::reload() {
    Fx fx(0.7);
    fx.seed(114);
    // Magazine out: a light click.
    fx.noise(0.04, burst(Filter::Band, 2800, 2.0, 0.04, 0.005), 0.8f);
    fx.tone(0.04, note(sine(), 1300, 0.08, 0.0005, 0.02, 0.01), 0.5f);
    fx.tone(0.04, note(sine(), 3100, 0.05, 0.0005, 0.01, 0.01), 0.3f);
    // Slide of the new magazine.
    NoiseParams slide = burst(Filter::Band, 1500, 0.8, 0.25, 0.0);
    slide.swell = true;
    fx.noise(0.1, slide, 0.15f);
    // Magazine home: a heavier click and knock.
    fx.noise(0.45, burst(Filter::Band, 2000, 1.5, 0.05, 0.006), 1.f);
    fx.tone(0.45, note(sine(), 750, 0.12, 0.0005, 0.025, 0.01), 0.6f);
    fx.tone(0.45, note(sine(), 160, 0.15, 0.001, 0.03, 0.01), 0.5f);
    return finish("reload", fx);
}

// ---- music --------------------------------------------------------------------------

AudioClipPtr SoundSynth::musicLoop() {
    // 96 beats a minute, four bars of Am | F | Dm | E: the E major at the end
    // pulls back into the A minor at the top of the loop.
    constexpr double beat = 60.0 / 96.0;
    constexpr double bar = 4 * beat;
    Loop loop(4 * bar, kMusicRate, 2);
    Noise rng(115);
    const int rate = loop.rate();
    struct Chord {
        int root;  // bass note (MIDI)
        std::array<int, 3> pad;
    };
    const std::array<Chord, 4> chords{{{45, {57, 60, 64}},    // Am: A3 C4 E4
                                       {41, {53, 57, 60}},    // F: F3 A3 C4
                                       {38, {53, 57, 62}},    // Dm: F3 A3 D4
                                       {40, {52, 56, 59}}}};  // E: E3 G#3 B3
    for (std::size_t b = 0; b < chords.size(); ++b) {
        const double t0 = bar * static_cast<double>(b);
        const Chord& c = chords[b];
        // Pad: two slightly detuned voices per note, spread left and right,
        // swelling in and releasing into the next bar.
        for (int n : c.pad)
            for (int side : {-1, 1}) {
                ToneParams p = note(mellow(), midi(n), bar + 0.9, 0.6, 0.0, 0.9);
                p.detuneCents = 5.0 * side;
                p.tremoloHz = 0.3 + 0.05 * side;
                p.tremoloDepth = 0.25;
                loop.add(t0, tone(rate, p), 0.07f, 0.6f * static_cast<float>(side));
            }
        // Bass: a syncopated eighth-note pulse on the root.
        const std::array<std::pair<int, float>, 5> pulse{
            {{0, 1.f}, {3, 0.7f}, {4, 0.9f}, {6, 0.6f}, {7, 0.75f}}};
        for (const auto& [eighth, accent] : pulse) {
            ToneParams bass = note(mellow(), midi(c.root), 0.3, 0.004, 0.18, 0.03);
            loop.add(t0 + eighth * beat / 2, tone(rate, bass), 0.3f * accent);
        }
        // Pluck: the chord's notes two octaves up, one per beat, left and right.
        const std::array<int, 4> order{0, 1, 2, 1};
        for (int q = 0; q < 4; ++q) {
            ToneParams pl =
                note(brass(), midi(c.pad[static_cast<std::size_t>(order[q])] + 12), 0.5, 0.003, 0.15, 0.1);
            loop.add(t0 + q * beat + beat / 2, tone(rate, pl), 0.05f, q % 2 ? 0.4f : -0.4f);
        }
        // Drums: kick on 1 and 3 (and a push before the loop turns), hats on the
        // eighths, a dry snare on 4.
        std::vector<double> kicks{0.0, 2 * beat};
        if (b == 3) kicks.push_back(3.5 * beat);
        for (double k : kicks) loop.add(t0 + k, tone(rate, drop(120, 45, 0.03, 0.35, 0.12, 0.002)), 0.55f);
        for (int e = 0; e < 8; ++e)
            loop.add(t0 + e * beat / 2, noise(rate, burst(Filter::High, 7000, 0.707, 0.06, 0.02), rng),
                     e % 2 ? 0.06f : 0.035f, 0.2f);
        loop.add(t0 + 3 * beat, noise(rate, burst(Filter::Band, 1800, 0.9, 0.2, 0.05, 0.001), rng), 0.22f,
                 -0.1f);
        loop.add(t0 + 3 * beat, tone(rate, drop(220, 180, 0.02, 0.15, 0.04, 0.001)), 0.12f);
    }
    return loop.finish("musicLoop");
}

std::span<const SoundSynth::Entry> SoundSynth::catalogue() {
    static const std::array<Entry, 15> entries{{
        {"click", &SoundSynth::click},
        {"weaponClick", &SoundSynth::weaponClick},
        {"bulletHit", &SoundSynth::bulletHit},
        {"enemyDown", &SoundSynth::enemyDown},
        {"headshot", &SoundSynth::headshot},
        {"enemySpotted", &SoundSynth::enemySpotted},
        {"levelStart", &SoundSynth::levelStart},
        {"levelComplete", &SoundSynth::levelComplete},
        {"typing", &SoundSynth::typing},
        {"announcement", &SoundSynth::announcement},
        {"gunfire", &SoundSynth::gunfire},
        {"stamp", &SoundSynth::stamp},
        {"gunshot", &SoundSynth::gunshot},
        {"reload", &SoundSynth::reload},
        {"musicLoop", &SoundSynth::musicLoop},
    }};
    return entries;
}

}  // namespace vx::audio
