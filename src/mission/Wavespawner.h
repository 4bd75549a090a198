#pragma once
// Wave levels: copies enemy templates in at spawn points, wave after wave with
// a pause between, and completes the level through the mode-1 controller once
// the last wave is cleared. Runs on scaled game time from the scene's start.
// Main thread only.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

class Wavespawner final : public vx::Component {
    VX_COMPONENT(Wavespawner)
public:
    struct Wave {
        VX_RECORD(Wave)
        std::string name;
        vx::Ref<vx::Transform> Enemy;  // template to copy (tagged "Flesh")
        int count = 0;
        float rate = 1.f;  // copies per second, > 0
    };
    enum class SpawnState : int { Spawing = 0, waiting = 1, counting = 2 };

    static inline vx::Ref<Wavespawner> instance;

    std::vector<vx::Ref<vx::Transform>> Wavespwanpoint;  // only the first three are used
    std::vector<Wave> waves;
    float timeBetweenwaves = 5.f;
    float wavesCountDown = 0.f;
    // Names the copies apart: in the k-th copy (counting every copy of the
    // level from 1), each object whose name starts with this gets "_k" after
    // it ("WaveSoldier10" -> "WaveSoldier10_3", "WaveSoldier10_3_Head") and the
    // copy's root, when named otherwise, gets "_k" at the end ("WaveEnemy10_1_3").
    // Empty: copies keep the template's names.
    std::string copyName;

    void start() override;
    void update() override;

    vx::Routine Spawnwave(Wave _wave);
    void SpawnEnenmy(vx::Transform* _enenmy);
    // The survivor check: searches for "Flesh" at most once a second of game time.
    bool EnenemyisAlive();
    void wavecompleted();
    void CompletewithDelayed();
    void AfterComplete();

    SpawnState currentState() const { return state; }
    int nextWaveIndex() const { return nextWave; }
    int spawnIndex() const { return spawnindex; }
    int copiesMade() const { return copies_; }
    float searchCountDownLeft() const { return searchCountDown; }

private:
    static void renameCopy(vx::GameObject& g, const std::string& prefix, const std::string& suffix);
    int spawnindex = 0;
    int nextWave = 0;
    float searchCountDown = 1.f;
    SpawnState state = SpawnState::counting;
    int copies_ = 0;
};

const std::vector<std::string>& vxEnumNames(Wavespawner::SpawnState);
