/*
 * Drives one character's animator and navigation agent from a set of bool flags. On start it
 * applies the level's walking speed, finds the animator, switches on the flagged animations and
 * schedules the first walk. Later the mission controller rewrites the flags and calls
 * Pedestrian_Animation and FindDistination to send the character to its goal.
 */
#include "mission/LevelController.h"

#include "mission/LevelRules.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(LevelController) {
    VX_STATIC(instance);
    VX_FIELD(agent);
    VX_FIELD(goal);
    VX_FIELD(walkingtarget);
    VX_FIELD(Audio);
    VX_FIELD(pedestrian);
    VX_FIELD(BloodFX);
    VX_FIELD(anim);
    VX_FIELD(NotWalking);
    VX_FIELD(IdelShooting);
    VX_FIELD(IsBikeRider);
    VX_FIELD(WalkableShooting);
    VX_FIELD(IsRifleWalk);
    VX_FIELD(IsRifleCrouchPose);
    VX_FIELD(IsRuning);
    VX_FIELD(IsWalking);
    VX_FIELD(IspistolShoot);
    VX_FIELD(IsshootOnce);
    VX_FIELD(IsTakecovershoot);
    VX_FIELD(IsRifleBurstLong);
    VX_FIELD(FemaleIdel);
    VX_FIELD(IsRifleRun);
    VX_FIELD(FearRun);
    VX_FIELD(IsSittingTalking);
    VX_FIELD(IsTalking);
    VX_FIELD(IsPhoneTalking);
    VX_FIELD(IsHandCrouch);
    VX_FIELD(IsWeaponFire);
    VX_FIELD(Ispraying);
    VX_FIELD(IsHandsUp);
    VX_FIELD(desNotRequire);
    VX_FIELD(walinkingFuc);
    VX_FIELD(IsTyping);
    VX_FIELD(IsPrying);
    VX_FIELD(IsFastRunning);
    VX_FIELD(ISRifleCrouchNewPose);
    VX_OP(Pedestrian_Animation);
    VX_OP(FindDistination);
    VX_OP(PlayerWalking);
}

void LevelController::start() {
    // The level's own rules give its people's walking speed.
    const LevelRules* rules = LevelRules::current();
    // A level without a LevelRules component falls back to speed 1.
    if (vx::NavAgent* a = agent.get()) a->setSpeed(rules ? rules->agentSpeed : 1.f);
    instance = this;
    // Must come before Pedestrian_Animation, which returns without doing anything while `anim` is
    // empty. The search result replaces any animator assigned to the field beforehand.
    anim = gameObject().getComponentInChildren<vx::Animator>(true);
    Pedestrian_Animation();
    // The walk is requested by name, so renaming PlayerWalking means changing this string as well.
    if (!NotWalking) invoke("PlayerWalking", 1.f);
}

void LevelController::Pedestrian_Animation() {
    vx::Animator* a = anim.get();
    if (!a) return;
    struct Row {
        bool LevelController::*flag;
        const char* parameter;
    };
    // Pairs each flag with the animator parameter it drives; a new animation needs a row here to
    // have an effect. Two flags may share a parameter: IsRifleCrouchPose and ISRifleCrouchNewPose
    // both lead to "RifleCrouchPose".
    static constexpr Row kTable[] = {
        {&LevelController::IsWalking, "Walk"},
        {&LevelController::IsRifleWalk, "RifleWalk"},
        {&LevelController::IsTakecovershoot, "Takecovershoot"},
        {&LevelController::IsRifleCrouchPose, "RifleCrouchPose"},
        {&LevelController::IsshootOnce, "ShootOnce"},
        {&LevelController::IsRifleBurstLong, "RifleBurst"},
        {&LevelController::IspistolShoot, "PistolShoting"},
        {&LevelController::IsHandCrouch, "HandCrouch"},
        {&LevelController::IdelShooting, "shoot"},
        {&LevelController::IsRuning, "Run"},
        {&LevelController::FearRun, "Fear Run"},
        {&LevelController::WalkableShooting, "walking_shooting"},
        {&LevelController::FemaleIdel, "Female Idle"},
        {&LevelController::IsRifleRun, "Rifle Run"},
        {&LevelController::IsSittingTalking, "SittingTalking"},
        {&LevelController::IsTalking, "Talking"},
        {&LevelController::IsPhoneTalking, "Phone Talking"},
        {&LevelController::Ispraying, "praying"},
        {&LevelController::IsHandsUp, "Hands Up"},
        {&LevelController::IsTyping, "Typing"},
        {&LevelController::Ispraying, "praying new1"},
        {&LevelController::IsFastRunning, "RunningFast"},
        {&LevelController::ISRifleCrouchNewPose, "RifleCrouchPose"},
        {&LevelController::IsBikeRider, "Bike"},
    };
    // False flags are skipped rather than written, so with IsRifleCrouchPose true and
    // ISRifleCrouchNewPose false the later row does not undo the earlier one.
    for (const Row& row : kTable)
        if (this->*row.flag) a->setBool(row.parameter, true);
}

void LevelController::FindDistination() {
    vx::NavAgent* a = agent.get();
    // A missing agent, a disabled agent or an unset goal leaves the current destination as it is.
    if (a && a->enabled() && goal) a->setDestination(goal->position());
}

void LevelController::PlayerWalking() {
    if (vx::NavAgent* a = agent.get(); a && walkingtarget) a->setDestination(walkingtarget->position());
}
