#pragma once
// The mission controller of a gameplay scene: starts the level (objects,
// description, objective phase), keeps the HUD, owns the kill, headshot and
// helicopter counters, and ends the level (complete, failed, revives, pause,
// rewards, next, restart, menu). GameManager and GameManagerNew are this class
// with their own class-wide values and a MissionMode of their own.
// Main thread only. Delays are engine timers by operation name (scaled time).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mission/MissionMode.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"
#include "platform/engine/UIWidgets.h"

// The class-wide values of one controller class (each class has its own set).
struct MissionStatics {
    bool* LevelChecked;
    bool* SkipLevelBol;
    bool* isdoublereward;
    bool* isrevive;
    bool* isHealthRevive;
    bool* isPauseRevive;
};

// Why a level failed, as the failed panel names it: the clock ran out, a
// civilian was shot, a target reached an exit, the ammunition ran out, the
// player died. NONE until the level fails (or when a scene script failed it).
enum class FailReason : int { NONE, TIME, CIVILIAN, ESCAPED, AMMO, KILLED };
const std::vector<std::string>& vxEnumNames(FailReason);
// The failed panel's line for a reason; it holds the reason's own word.
std::string_view failReasonLine(FailReason reason);

// Animation flags handed to every pedestrian of the level.
struct PedestrianFlags {
    bool istalking = false, iswalking = false, isfastruning = false, isphonetalking = false,
         isRifleRun = false, ishandscrouch = false, isbikerider = false, ishandsup = false,
         isriflecrouch = false, istypingpar = false, ispraying = false, isruning = false;
};

class MissionController : public vx::Component {
public:
    // One level's pedestrians and scripted characters (each with a LevelController).
    struct Pedistrians {
        VX_RECORD(Pedistrians)
        std::string name;
        std::vector<vx::Ref<vx::GameObject>> people;
    };

    std::vector<vx::Ref<vx::GameObject>> LevelToActive;        // index = level - 1
    std::vector<vx::Ref<vx::GameObject>> levelDescriptionTxt;  // index = level - 1
    std::vector<std::string> LevelNewDescriotion;
    float PlayerHealth = 500.f;
    vx::Ref<vx::Image> PlayerH;
    int EnemyKillcount = 0;
    int EnemyKillOnHead = 0;
    int TargetHeli = 0;
    vx::Ref<vx::Text> Cashtext;
    vx::Ref<vx::Text> NumEnemyKill;
    vx::Ref<vx::Text> HeadShotCount;
    vx::Ref<vx::Text> TotalEnemyTxt;
    vx::Ref<vx::Text> TotalEnemyKillCOmp;
    vx::Ref<vx::Text> Ammo;
    vx::Ref<vx::Text> BulletLeft;
    vx::Ref<vx::Text> getLevelNumber;
    vx::Ref<vx::Text> pauseObjective;
    vx::Ref<vx::Text> LevelNum;
    vx::Ref<vx::GameObject> Loading;
    vx::Ref<vx::GameObject> LevelComplete;
    vx::Ref<vx::GameObject> LevelFailed;
    vx::Ref<vx::GameObject> LevelPaused;
    vx::Ref<vx::GameObject> TouchControlsRoot;
    vx::Ref<vx::GameObject> FPSCanvas;
    vx::Ref<vx::GameObject> HeadshotAnim;
    vx::Ref<vx::GameObject> VictoryEffectCnv;
    vx::Ref<vx::GameObject> Gameplaycanves;
    vx::Ref<vx::GameObject> KillCityzenAnim;
    vx::Ref<vx::GameObject> ObjectiveStartBtn;
    vx::Ref<vx::GameObject> bulletLeftPanel;
    vx::Ref<vx::GameObject> TimeReviePanel;
    vx::Ref<vx::GameObject> HealthRevivePanel;
    vx::Ref<vx::GameObject> RateUsPanel;
    vx::Ref<vx::GameObject> doubleRbutton;
    vx::Ref<vx::GameObject> doubleRtext;
    bool levelstart = false;
    bool newonce = false;
    vx::Ref<vx::GameObject> HeliBlastPrefab;
    vx::Ref<vx::GameObject> BigHeliBlastPrefab;
    int Lvlnumber = 0;
    std::vector<Pedistrians> peopletorun;  // index = level - 1
    // The failed panel's reason line, and the reason it shows (set once, by
    // the first failure of the level).
    vx::Ref<vx::Text> FailReasonText;
    FailReason failReason = FailReason::NONE;

    const MissionMode& mode() const { return *mode_; }
    const MissionStatics& statics() const { return statics_; }

    void awake() override;
    void start() override;
    void update() override;

    // ---- level start and objectives ----
    void LevelLoaded();
    void LevelDescriptionFun();
    void ShowLevelTxtFun();
    void levelNewDescriptionFun();
    void StartBtnFun();
    void Objectiveashow();
    void ObjectiveCameraoff();
    void StartboolFunc();
    void levelSartSoundFun();
    void KillEnemyShown();
    void TargetHeliFun();
    void TotalKillOnHeadFun();
    void HeadShotAnimFunc();
    void CancleHeadShow();
    void ShowKillAnimFun();
    void ShowKillAnimFunOff();
    void HeliBlast(vx::Transform* pos);
    void BigHeliBlast(vx::Transform* pos);
    // Sets the flags of every pedestrian of the current level, then plays their
    // animations and sends them to their goals. The ten-flag form (mode 1)
    // leaves the bike-rider and new crouch-pose flags alone.
    void RunPedestrians(const PedestrianFlags& flags);
    // The call every caller makes: all flags false but `isruning`.
    void MakePedestriansRun();
    void AmmoZeroFun();
    void AmmoZeroPanelOffFun();
    // Records what will fail the level when a later Onlevelfail comes from a
    // timer or a trigger (a civilian shot, an escape, the ammunition). The
    // first cause recorded stays: it is what started the failure.
    void noteFailCause(FailReason reason);
    // Whether the final shot has launched the bullet camera in this level.
    bool bulletCameraStarted() const { return bulletCameraSeen_; }

    // ---- completion, failure, revives, rewards ----
    void RateUsPanelFun();
    void RateUs();
    void Onlevelcomplete();
    void UnlockLevel();
    void StopTSLevelCom();
    void VictoryEffectFun();
    void VictoryEffectFunOff();
    void NextMission();
    void OnNext();
    void Onlevelfail();
    void LevelFailedNow();
    void LevelFailedHealth();
    void ShowRevivePanel();
    void ShowHealthRevivePanel();
    void OnTimeRevive();
    void GetTimeOnReviv();
    void OnHealthReviveRV();
    void GetHealthOnRevive();
    void Pause();
    void Resume();
    // The phone's back key (the player's "pause" binding): a running level
    // pauses as with the pause button but without its interstitial; on the
    // pause panel it resumes; anything else (the objective, an offer, the
    // final shot, the end panels) it leaves alone. Checked every frame.
    void BackKey();
    void OnPuseTimeRevive();
    void GetTimeOnPause();
    void DoubleRewardRV();
    void GiveDoubleReward();
    void SkipLevelRV();
    void SkipLevel();
    void Restart();
    void MainMenu();
    // Background load of a scene, polled once per frame until done.
    vx::Routine LevelLoad(std::string sceneName);

protected:
    MissionController(const MissionMode& mode, const MissionStatics& statics)
        : mode_(&mode), statics_(statics) {}
    MissionController(const MissionController&) = default;
    // Makes this controller its class's `instance`.
    virtual void registerInstance() = 0;

private:
    void logLevelEvent(std::string_view base) const;
    void startLevelLoad(std::string_view scene);
    // Sets a reward flag, records this attempt as the one asking (with what of
    // the reward outlasts it) and asks for a rewarded ad.
    void requestReward(bool& flag, std::function<void()> lasting = {});

    FailReason failCause() const;
    void pauseLevel();

    const MissionMode* mode_;
    MissionStatics statics_;
    FailReason pendingFail_ = FailReason::NONE;
    bool bulletCameraSeen_ = false;
};
