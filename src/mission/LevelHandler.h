#pragma once
// One level's targets, reward, objective camera and clock. Each level's objects
// hold one; activating them registers it as `instance`, so the controller reads
// the current level's values right after switching the level on.
// Main thread only.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"
#include "platform/fps/NpcBrain.h"

class LevelHandler final : public vx::Component {
    VX_COMPONENT(LevelHandler)
public:
    // The handler of the current level (the last one activated or started).
    static inline vx::Ref<LevelHandler> instance;

    int EnemyKill = 0;                                    // kills needed
    int HitHeliTarget = 0;                                // helicopter hits needed, on helicopter levels
    int WinScore = 0;                                     // cash paid on completion
    std::vector<vx::Ref<vx::fps::NpcBrain>> AttackingAI;  // unused
    vx::Ref<vx::GameObject> ObjectiveCamera;
    // True once the level is complete; stops the clock.
    static inline bool isGameOver = false;
    vx::Ref<vx::Text> timerMinText;
    vx::Ref<vx::Text> timerSecText;
    float timer = 0.f;  // remaining level time, seconds

    void onEnable() override;
    void start() override;
    // The level clock: runs once the player has started the level, until it is complete.
    void update() override;
    // Fails the level on the mode-1 controller.
    void LevelFailedNow();

    float minutesShown() const { return timerMin; }
    float secondsShown() const { return timerSec; }

    // The clock's display of `seconds`: whole minutes, and the remaining seconds
    // rounded to the nearest integer with halves to even (119.6 s reads 1 and 60).
    static void clockFields(float seconds, float& minutes, float& secs);

private:
    float timerMin = 0.f;
    float timerSec = 0.f;
};
