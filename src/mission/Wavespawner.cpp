/*
 * Runs a small state machine from update: count down, spawn a wave through a routine, then wait
 * until no tagged enemy is left. The routine itself moves the state to Spawing and, when done, to
 * waiting; wavecompleted moves it back to counting. After the last wave two delayed calls show the
 * victory effect and then report the level complete.
 */
#include "mission/Wavespawner.h"

#include "audio/SoundManager.h"
#include "mission/ActiveController.h"
#include "mission/MissionController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Time.h"

const std::vector<std::string>& vxEnumNames(Wavespawner::SpawnState) {
    static const std::vector<std::string> names{"Spawing", "waiting", "counting"};
    return names;
}

VX_REFLECT_RECORD(Wavespawner::Wave, Wave, "Wave") {
    VX_FIELD(name);
    VX_FIELD(Enemy);
    VX_FIELD(count);
    VX_FIELD(rate);
}

VX_REFLECT(Wavespawner) {
    VX_STATIC(instance);
    VX_FIELD(Wavespwanpoint);
    VX_FIELD(waves);
    VX_FIELD(timeBetweenwaves);
    VX_FIELD(wavesCountDown);
    VX_FIELD(copyName);
    VX_PROPERTY("copies", copiesMade);
    VX_PROPERTY("spawnindex", spawnIndex);
    VX_PROPERTY("nextWave", nextWaveIndex);
    VX_PROPERTY("searchCountDown", searchCountDownLeft);
    VX_PROPERTY("state", currentState);
    VX_OP(SpawnEnenmy);
    VX_OP(EnenemyisAlive);
    VX_OP(wavecompleted);
    VX_OP(CompletewithDelayed);
    VX_OP(AfterComplete);
}

void Wavespawner::start() {
    instance = this;
    wavesCountDown = timeBetweenwaves;
}

void Wavespawner::update() {
    if (state == SpawnState::waiting) {
        if (EnenemyisAlive()) return;
        wavecompleted();
    }
    if (wavesCountDown > 0.f) {
        wavesCountDown -= vx::Time::deltaTime();
        return;
    }
    // The state test keeps a second routine from starting while one is still spawning.
    if (state != SpawnState::Spawing && !waves.empty())
        startRoutine("Spawnwave", Spawnwave(waves[static_cast<std::size_t>(nextWave)]));
}

// The wave is taken by value, so the routine keeps its own copy across its waits, whatever happens
// to `waves`.
vx::Routine Wavespawner::Spawnwave(Wave _wave) {
    if (SoundManager* s = SoundManager::instance.get()) s->EnemySpotted();
    state = SpawnState::Spawing;
    for (int i = 0; i < _wave.count; ++i) {
        SpawnEnenmy(_wave.Enemy.get());
        // A rate of 2 waits 0.5 s. The wait also follows the last copy, so the survivor check
        // begins one interval after it.
        co_await vx::waitSeconds(1.0 / _wave.rate);
    }
    state = SpawnState::waiting;
}

void Wavespawner::SpawnEnenmy(vx::Transform* _enenmy) {
    spawnindex = vx::random().range(0, 3);
    // A roll beyond the listed points skips this copy, so a list shorter than three yields fewer
    // enemies than `count`.
    if (!_enenmy || spawnindex >= static_cast<int>(Wavespwanpoint.size())) return;
    vx::Transform* point = Wavespwanpoint[static_cast<std::size_t>(spawnindex)].get();
    if (!point) return;
    vx::GameObject* copy =
        vx::instantiate(_enenmy->gameObject(), point->position(), glm::quat(1.f, 0.f, 0.f, 0.f));
    ++copies_;
    if (copyName.empty() || !copy) return;
    std::string suffix = "_";
    suffix.append(std::to_string(copies_));
    renameCopy(*copy, copyName, suffix);
    // A root that renameCopy changed still starts with copyName, so this catches just the roots it
    // left alone.
    if (copy->name().compare(0, copyName.size(), copyName) != 0)
        copy->setName(std::string(copy->name()).append(suffix));
}

void Wavespawner::renameCopy(vx::GameObject& g, const std::string& prefix, const std::string& suffix) {
    if (g.name().compare(0, prefix.size(), prefix) == 0)
        g.setName(std::string(prefix).append(suffix).append(g.name().substr(prefix.size())));
    for (int i = 0; i < g.transform().childCount(); ++i)
        renameCopy(g.transform().child(i)->gameObject(), prefix, suffix);
}

bool Wavespawner::EnenemyisAlive() {
    // Counts down only when called. True can also mean "not searched yet": a search that finds
    // nothing resets the timer to 1, so the next wave's first search again comes a second into its
    // wait.
    searchCountDown -= vx::Time::deltaTime();
    if (searchCountDown <= 0.f) {
        searchCountDown = 1.f;
        if (!vx::Engine::current().anyActiveWithTag("Flesh")) return false;
    }
    return true;
}

void Wavespawner::wavecompleted() {
    wavesCountDown = timeBetweenwaves;
    state = SpawnState::counting;
    if (nextWave + 1 > static_cast<int>(waves.size()) - 1) {
        // The countdown is already running again, so wave 0 would restart after it; with the
        // default 5 s pause, completion at 0.15 + 3.7 = 3.85 s comes first.
        nextWave = 0;
        invoke("CompletewithDelayed", 0.15f);
    } else {
        nextWave += 1;
    }
}

void Wavespawner::CompletewithDelayed() {
    if (MissionController* c = mode1Controller()) c->VictoryEffectFun();
    invoke("AfterComplete", 3.7f);
}

void Wavespawner::AfterComplete() {
    if (MissionController* c = mode1Controller()) {
        c->VictoryEffectFunOff();
        c->Onlevelcomplete();
    }
}
