// UI and animation costs per frame: listing a menu screen for drawing (a level
// list of 30 buttons in a scrolled viewport, HUD texts, a slider), a drag across
// the list and a slider, and a headless frame with 100 animators taking triggers
// and 4 particle systems emitting. Heap allocations are counted by replacing
// operator new; the steady state should make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Particles.h"
#include "platform/engine/UI.h"

#include "AllocationCounter.h"

using namespace vx;

namespace {

// Returns the new rect so that a caller can go on from it, as the viewport does to add its Image
// to the same object.
UIRect* rectOn(GameObject* g, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto* r = g->addComponent<UIRect>();
    r->place(anchor, pos, size);
    return r;
}

// The level list screen: 30 buttons with lock, badge and highlight children.
Slider* buildMenu(Engine& e) {
    // Builds one canvas with the scrolled list, its scrollbar, a volume slider and four HUD texts.
    // In all it makes 158 Image and Text components: five for each of the 30 buttons, and eight
    // for the rest.
    GameObject* canvas = e.createObject("Canvas");
    canvas->addComponent<UIRect>();
    canvas->addComponent<Canvas>();
    GameObject* viewport = e.createObject("Viewport", canvas);
    rectOn(viewport, {0.5f, 0.5f}, {0.f, 0.f}, {1000.f, 300.f})->gameObject().addComponent<Image>();
    GameObject* content = e.createObject("Content", viewport);
    // Sized for the buttons: 30 at a spacing of 100 fill 3000, and the offset of 1500 is half that
    // width. The viewport is 1000 wide, so about a third of the list fits in it at once.
    rectOn(content, {0.f, 0.5f}, {1500.f, 0.f}, {3000.f, 280.f});
    for (int i = 0; i < 30; ++i) {
        GameObject* b = e.createObject("Level" + std::to_string(i + 1), content);
        // Centres run from 50 to 2950. With a width of 90 the last button ends at 2995, just
        // inside the content.
        rectOn(b, {0.f, 0.5f}, {50.f + 100.f * static_cast<float>(i), 0.f}, {90.f, 90.f});
        b->addComponent<Image>();
        b->addComponent<Button>();
        for (const char* part : {"Lock", "Badge", "Highlight"}) {
            GameObject* p = e.createObject(part, b);
            p->addComponent<UIRect>()->stretchToParent();
            // The three overlays cover the whole button, so they're taken out of touch hits to
            // leave the press to the button beneath.
            p->addComponent<Image>()->raycastTarget = false;
        }
        GameObject* label = e.createObject("Label", b);
        label->addComponent<UIRect>()->stretchToParent();
        label->addComponent<Text>()->text = std::to_string(i + 1);
    }
    GameObject* bar = e.createObject("Scrollbar", canvas);
    rectOn(bar, {0.5f, 0.5f}, {0.f, -200.f}, {1000.f, 20.f});
    bar->addComponent<Image>();
    // The scrollbar hangs under the canvas, not under the list, so it has to be told which rect it
    // scrolls.
    bar->addComponent<Scrollbar>()->content = content->getComponent<UIRect>();
    GameObject* volume = e.createObject("Volume", canvas);
    rectOn(volume, {0.5f, 0.5f}, {0.f, 250.f}, {400.f, 30.f});
    volume->addComponent<Image>();
    auto* slider = volume->addComponent<Slider>();
    GameObject* fill = e.createObject("Fill", volume);
    slider->fillRect = fill->addComponent<UIRect>();
    fill->addComponent<Image>();
    for (int i = 0; i < 4; ++i) {
        GameObject* t = e.createObject("Hud" + std::to_string(i), canvas);
        rectOn(t, {0.f, 1.f}, {100.f + 150.f * static_cast<float>(i), -40.f}, {140.f, 40.f});
        t->addComponent<Text>()->text = "00";
    }
    // The slider belongs to an object in the engine, so the pointer is of use only while that
    // engine lives.
    return slider;
}

// The library may call this several times to settle on an iteration count. Each call builds a new
// engine and menu and sizes the list again, all before the timed loop.
void BM_UiDrawList(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    buildMenu(engine);
    EventSystem& events = engine.service<EventSystem>();
    std::vector<UiDrawItem> items;
    events.collectDrawList(items);  // sizes the list once
    long long allocations = 0;
    for (auto _ : state) {
        // Counting inside the loop body leaves out anything allocated between iterations or during
        // set-up.
        const long long before = g_allocations.load();
        events.collectDrawList(items);
        allocations += g_allocations.load() - before;
        benchmark::DoNotOptimize(items.data());
    }
    // The number of entries in the last list, to be read beside the 158 drawable components that
    // buildMenu creates.
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_UiDrawList)->Unit(benchmark::kMicrosecond);

// One press, 20 drag movements on the slider, release.
void BM_SliderDrag(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    Slider* slider = buildMenu(engine);
    EventSystem& events = engine.service<EventSystem>();
    // The slider sits 250 above the canvas centre, taken here as 360, which gives 610.
    const float y = 360.f + 250.f;
    auto drag = [&] {
        events.touchBegin(450.f, y);
        // Moves in steps of 19, from 450 to 830. That is 380 of the slider's 400 width, so the
        // finger crosses nearly the whole range without leaving it.
        for (int i = 1; i <= 20; ++i) events.touchMove(450.f + 19.f * static_cast<float>(i), y);
        events.touchEnd();
    };
    drag();  // makes the Input service
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        drag();
        allocations += g_allocations.load() - before;
    }
    // Reads the value the drags produced, so the slider's final state counts as used.
    benchmark::DoNotOptimize(slider->value());
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_SliderDrag)->Unit(benchmark::kMicrosecond);

// Each iteration is one engine step of a sixtieth of a second, with one trigger set on every
// animator first. The particle systems need no call of their own.
void BM_FrameWith100AnimatorsAnd4ParticleSystems(benchmark::State& state) {
    log::setEcho(false);
    Engine engine;
    std::vector<Animator*> animators;
    for (int i = 0; i < 100; ++i) {
        auto* a = engine.createObject("Ped" + std::to_string(i))->addComponent<Animator>();
        a->states = {{"Idle", 1.f, 0, true, "", "", 0.f},
                     {"Fire", 0.2f, 0, false, "", "", 0.f},
                     {"Walk", 1.1f, 1, true, "", "", 0.f}};
        a->setBool("Walk", true);
        animators.push_back(a);
    }
    for (int i = 0; i < 4; ++i) {
        auto* p = engine.createObject("Smoke" + std::to_string(i))->addComponent<ParticleSystem>();
        // At 120 a second and a life of two seconds, each system levels off near 240 live
        // particles, so the limit of 500 doesn't hold back the emission.
        p->rateOverTime = 120.f;
        p->startLifetime = 2.f;
        p->maxParticles = 500;
    }
    // Fill the particle pools; fire every trigger name into every slot of the trigger rings.
    int frame = 0;
    for (; frame < 2 * Animator::kTriggerHistory; ++frame) {
        // Even frames send the long name, odd frames "Fire". Only "Fire" is also the name of a
        // state above. The other has 18 characters, more than a libstdc++ string holds without the
        // heap, so it would expose a slot that copies names into fresh strings.
        for (Animator* a : animators) a->setTrigger(frame % 2 ? "Fire" : "CamMeleeSwingRight");
        engine.step(1.0 / 60.0);
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        for (Animator* a : animators) a->setTrigger(frame % 2 ? "Fire" : "CamMeleeSwingRight");
        engine.step(1.0 / 60.0);
        allocations += g_allocations.load() - before;
        ++frame;
    }
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_FrameWith100AnimatorsAnd4ParticleSystems)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines above registered during static
// initialisation.
BENCHMARK_MAIN();
