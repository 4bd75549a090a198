// Audio costs: the mixer adding up 32 voices (per second of audio, as a sound
// device would pull it), a headless frame with those voices, and making the
// game's synthesised sounds. Heap allocations are counted by replacing operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/SoundBank.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include "AllocationCounter.h"

using namespace vx;

namespace {

constexpr int kVoices = 32;

// 32 looping sources over the game's clips: mono 48 kHz effects and the 22 kHz
// stereo music, at off-unity pitches (so every voice resamples), some placed in
// the world around a listener.
void populate(Engine& e) {
    const audio::SoundBank& bank = audio::SoundBank::shared();
    const std::vector<std::string> names = bank.names();
    e.createObject("Camera")->addComponent<AudioListener>();
    for (int i = 0; i < kVoices; ++i) {
        GameObject* g = e.createObject("source" + std::to_string(i));
        g->transform().setPosition({static_cast<float>(i % 7) - 3.f, 0.f, static_cast<float>(i)});
        auto* s = g->addComponent<AudioSource>();
        s->clip = bank.find(names[static_cast<std::size_t>(i) % names.size()]);
        s->loop = true;
        s->volume = 0.2f;
        s->pitch = 0.9f + 0.01f * static_cast<float>(i % 20);
        s->spatialBlend = i % 2 ? 1.f : 0.f;
        s->play();
    }
}

void BM_MixSecondOf32Voices(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    populate(engine);
    AudioMixer& mixer = engine.service<AudioMixer>();
    mixer.setDeviceAttached(true);
    const int block = static_cast<int>(state.range(0));
    std::vector<float> out(2 * static_cast<std::size_t>(block));
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        for (int done = 0; done < AudioMixer::kSampleRate; done += block) mixer.mix(out.data(), block);
        allocations += g_allocations.load() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = mixer.activeVoices();
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    // Audio seconds mixed per second of work: how far ahead of real time the mixer runs.
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSecondOf32Voices)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_HeadlessFrameWith32Voices(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    populate(engine);
    engine.step(1.0 / 60.0);  // settle first-frame work
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        engine.step(1.0 / 60.0);  // sync settings and mix 800 samples
        allocations += g_allocations.load() - before;
    }
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_HeadlessFrameWith32Voices)->Unit(benchmark::kMicrosecond);

void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        audio::SoundBank bank;
        benchmark::DoNotOptimize(bank.size());
    }
}
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
