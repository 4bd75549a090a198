// The reflection every mission controller class shares: its fields and
// operations under the game's names. Included by the reflection of
// GameManager and GameManagerNew only.
#pragma once

#include "mission/MissionController.h"

template <class T>
void reflectMissionController(vx::TypeBuilder<T>& t) {
    VX_FIELD(LevelToActive);
    VX_FIELD(levelDescriptionTxt);
    VX_FIELD(LevelNewDescriotion);
    VX_FIELD(PlayerHealth);
    VX_FIELD(PlayerH);
    VX_FIELD(EnemyKillcount);
    VX_FIELD(EnemyKillOnHead);
    VX_FIELD(TargetHeli);
    VX_FIELD(Cashtext);
    VX_FIELD(NumEnemyKill);
    VX_FIELD(HeadShotCount);
    VX_FIELD(TotalEnemyTxt);
    VX_FIELD(TotalEnemyKillCOmp);
    VX_FIELD(Ammo);
    VX_FIELD(BulletLeft);
    VX_FIELD(getLevelNumber);
    VX_FIELD(pauseObjective);
    VX_FIELD(LevelNum);
    VX_FIELD(Loading);
    VX_FIELD(LevelComplete);
    VX_FIELD(LevelFailed);
    VX_FIELD(LevelPaused);
    VX_FIELD(TouchControlsRoot);
    VX_FIELD(FPSCanvas);
    VX_FIELD(HeadshotAnim);
    VX_FIELD(VictoryEffectCnv);
    VX_FIELD(Gameplaycanves);
    VX_FIELD(KillCityzenAnim);
    VX_FIELD(ObjectiveStartBtn);
    VX_FIELD(bulletLeftPanel);
    VX_FIELD(TimeReviePanel);
    VX_FIELD(HealthRevivePanel);
    VX_FIELD(RateUsPanel);
    VX_FIELD(doubleRbutton);
    VX_FIELD(doubleRtext);
    VX_FIELD(levelstart);
    VX_FIELD(newonce);
    VX_FIELD(HeliBlastPrefab);
    VX_FIELD(BigHeliBlastPrefab);
    VX_FIELD(Lvlnumber);
    VX_FIELD(peopletorun);
    VX_FIELD(FailReasonText);
    VX_FIELD(failReason);

    VX_OP(LevelLoaded);
    VX_OP(LevelDescriptionFun);
    VX_OP(ShowLevelTxtFun);
    VX_OP(levelNewDescriptionFun);
    VX_OP(StartBtnFun);
    VX_OP(Objectiveashow);
    VX_OP(ObjectiveCameraoff);
    VX_OP(StartboolFunc);
    VX_OP(levelSartSoundFun);
    VX_OP(KillEnemyShown);
    VX_OP(TargetHeliFun);
    VX_OP(TotalKillOnHeadFun);
    VX_OP(HeadShotAnimFunc);
    VX_OP(CancleHeadShow);
    VX_OP(ShowKillAnimFun);
    VX_OP(ShowKillAnimFunOff);
    VX_OP(HeliBlast);
    VX_OP(BigHeliBlast);
    VX_OP(MakePedestriansRun);
    VX_OP(AmmoZeroFun);
    VX_OP(AmmoZeroPanelOffFun);
    VX_OP(RateUsPanelFun);
    VX_OP(RateUs);
    VX_OP(Onlevelcomplete);
    VX_OP(UnlockLevel);
    VX_OP(StopTSLevelCom);
    VX_OP(VictoryEffectFun);
    VX_OP(VictoryEffectFunOff);
    VX_OP(NextMission);
    VX_OP(OnNext);
    VX_OP(Onlevelfail);
    VX_OP(LevelFailedNow);
    VX_OP(LevelFailedHealth);
    VX_OP(ShowRevivePanel);
    VX_OP(ShowHealthRevivePanel);
    VX_OP(OnTimeRevive);
    VX_OP(GetTimeOnReviv);
    VX_OP(OnHealthReviveRV);
    VX_OP(GetHealthOnRevive);
    VX_OP(Pause);
    VX_OP(Resume);
    VX_OP(BackKey);
    VX_OP(OnPuseTimeRevive);
    VX_OP(GetTimeOnPause);
    VX_OP(DoubleRewardRV);
    VX_OP(GiveDoubleReward);
    VX_OP(SkipLevelRV);
    VX_OP(SkipLevel);
    VX_OP(Restart);
    VX_OP(MainMenu);
    VX_OP(LevelLoad);
}
