#pragma once
// One pedestrian or scripted character: its animation flags, walking target and
// the goal it runs to when told. Main thread only.

#include "platform/engine/Animator.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Transform.h"
#include "platform/fps/NpcBrain.h"

class LevelController final : public vx::Component {
    VX_COMPONENT(LevelController)
public:
    // The controller that started last; nobody reads it.
    static inline vx::Ref<LevelController> instance;

    vx::Ref<vx::NavAgent> agent;
    vx::Ref<vx::Transform> goal;           // where it runs when told to
    vx::Ref<vx::Transform> walkingtarget;  // where it walks after start
    vx::Ref<vx::AudioSource> Audio;
    vx::AudioClipPtr RunSound;
    vx::Ref<vx::GameObject> pedestrian;
    vx::Ref<vx::GameObject> BloodFX;
    vx::Ref<vx::Animator> anim;  // found at start

    bool NotWalking = false, IdelShooting = false, IsBikeRider = false, WalkableShooting = false,
         IsRifleWalk = false, IsRifleCrouchPose = false, IsRuning = false, IsWalking = false,
         IspistolShoot = false, IsshootOnce = false, IsTakecovershoot = false, IsRifleBurstLong = false,
         FemaleIdel = false, IsRifleRun = false, FearRun = false, IsSittingTalking = false, IsTalking = false,
         IsPhoneTalking = false, IsHandCrouch = false, IsWeaponFire = false, Ispraying = false,
         IsHandsUp = false, desNotRequire = false, walinkingFuc = false, IsTyping = false, IsPrying = false,
         IsFastRunning = false, ISRifleCrouchNewPose = false;

    void start() override;
    // Switches on the animator bool of every flag that is set; never switches one off.
    void Pedestrian_Animation();
    // Sends the character to `goal` when its agent is enabled.
    void FindDistination();
    // Sends the character to `walkingtarget`.
    void PlayerWalking();

private:
    vx::Ref<vx::fps::NpcBrain> ComponentAI;  // unused
};
