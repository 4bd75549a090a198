/*
 * Assembles a playable mission scene in code: the mode's controller, its interface, the player
 * with the gun rack, and a root object per level. assembleGameplay drives it all. It loads the
 * content, creates the controller, then passes that controller to the build functions, which make
 * objects and store references in its fields. Order matters, since later steps look up what
 * earlier ones made: the scope readout needs the HUD texts and the weapons' overlay, and tuning
 * needs the finished rack. The two clock texts are shared by the HUD, the scope readout and the
 * level handlers. Only the level being played gets people, exits and waves.
 */
#include "scenes/GameplayScene.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/SoundManager.h"
#include "menus/LevelSelection.h"
#include "mission/HitFeedback.h"
#include "mission/LevelController.h"
#include "mission/LevelHandler.h"
#include "mission/LevelRules.h"
#include "mission/LevelTriggers.h"
#include "mission/MissionController.h"
#include "mission/TimeManager.h"
#include "mission/Wavespawner.h"
#include "mission/playerspwan.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/Particles.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Render.h"
#include "platform/fps/BlastTarget.h"
#include "platform/fps/LookInput.h"
#include "platform/fps/PauseControl.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/TouchButton.h"
#include "platform/fps/WeaponRack.h"
#include "scenes/AutoDestroy.h"
#include "scenes/GunContent.h"
#include "scenes/GunModel.h"
#include "scenes/LevelContent.h"
#include "scenes/PanelToggle.h"
#include "scenes/PlaceBuilder.h"
#include "scenes/PlaceContent.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SceneSounds.h"
#include "scenes/ScopeReadout.h"
#include "scenes/SettingsObject.h"
#include "weapons/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace vx::scenes {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Everything the controller's fields point at, made before the controller is filled in.
struct Ui {
    // Has to be the name of the class created as the controller, plus a dot, because the buttons
    // name their actions as text. With the prefix "GameManager.", op("Pause") gives
    // "GameManager.Pause".
    std::string prefix;  // "GameManager." or "GameManagerNew."
    std::string op(std::string_view name) const { return prefix + std::string(name); }
};

// Shorthand for makeText that puts alignment and colour last with defaults, so a plain centred
// white text needs neither.
Text* label(GameObject* parent, std::string name, std::string text, vec2 anchorPoint, vec2 pos, vec2 size,
            int fontSize, TextAlignment align = TextAlignment::MiddleCenter, vec4 color = palette::White) {
    return makeText(parent, std::move(name), std::move(text), anchorPoint, pos, size, fontSize, align, color);
}

// ---- HUD ----------------------------------------------------------------------------

// Canvas order: the 3D view's crosshair, the scope overlay, then what shows
// over the scope (HUD, touch controls, hit feedback and banners), the
// objective, the panels and the loading screen.
namespace layer {
// The gap between 1 and 6 is where the scope overlay belongs: above the crosshair, below the HUD.
// Banners and hit feedback share 8, so their places on screen must not overlap; the numbers cannot
// separate them. Loading is far above the rest so that a panel added later still ends up beneath
// it.
constexpr int Crosshair = 1, Hud = 6, Touch = 7, Feedback = 8, Objective = 9, Panels = 10, Loading = 20;
}

// The top banner (480 x 75 at 1280 x 720) spans x 400..880 at the top centre;
// nothing of the HUD sits there. The scope's lens is the screen's height wide
// in the middle, so controls that stay up while zoomed live in the bars beside it.
void buildHud(MissionController& gm, const Ui& ui, Ref<Text>& clockMin, Ref<Text>& clockSec) {
    // Fills the controller's HUD fields as it goes. The clock's two texts are handed back through
    // the reference parameters instead, because the level handlers and the scope readout need them
    // too. buildScopeHud finds five of these panels by name, so renaming one here without changing
    // its list would leave that panel showing over the scope.
    GameObject* hud = makeCanvas("Gameplaycanves", layer::Hud);
    gm.Gameplaycanves = hud;

    GameObject* health = makePanel(hud, "HealthBar", anchor::TopLeft, {64.f, -24.f}, {300.f, 26.f});
    // The bar is 8 units narrower and lower than its panel, which leaves a 4 unit rim all round.
    // Horizontal fill lets the bar shorten sideways by its fill amount without a change of size.
    Image* bar =
        makeImage(health, "PlayerH", anchor::Center, {0.f, 0.f}, {292.f, 18.f}, palette::Good, "bar");
    bar->fillMethod = FillMethod::Horizontal;
    bar->raycastTarget = false;
    gm.PlayerH = bar;
    // The negative x puts the caption outside the panel, to its left. That is why this panel
    // starts at 64 while the two below it start at 24.
    label(health, "HealthLabel", "HP", anchor::MiddleLeft, {-34.f, 0.f}, {30.f, 26.f}, 18,
          TextAlignment::MiddleRight, palette::Accent);

    GameObject* kills = makePanel(hud, "KillsPanel", anchor::TopLeft, {24.f, -62.f}, {250.f, 40.f});
    label(kills, "KillsLabel", "TARGETS", anchor::MiddleLeft, {10.f, 0.f}, {110.f, 36.f}, 18,
          TextAlignment::MiddleLeft, palette::Accent);
    // The count is right-aligned and the total left-aligned, so both hug the slash between them
    // whether they have one digit or three.
    gm.NumEnemyKill = label(kills, "NumEnemyKill", "0", anchor::MiddleLeft, {125.f, 0.f}, {50.f, 36.f}, 26,
                            TextAlignment::MiddleRight);
    label(kills, "KillsSlash", "/", anchor::MiddleLeft, {178.f, 0.f}, {16.f, 36.f}, 26);
    gm.TotalEnemyTxt = label(kills, "TotalEnemyTxt", "0", anchor::MiddleLeft, {196.f, 0.f}, {50.f, 36.f}, 26,
                             TextAlignment::MiddleLeft);

    GameObject* heads = makePanel(hud, "HeadshotPanel", anchor::TopLeft, {24.f, -108.f}, {250.f, 40.f});
    label(heads, "HeadshotLabel", "HEADSHOTS", anchor::MiddleLeft, {10.f, 0.f}, {140.f, 36.f}, 18,
          TextAlignment::MiddleLeft, palette::Accent);
    gm.HeadShotCount = label(heads, "HeadShotCount", "0", anchor::MiddleLeft, {160.f, 0.f}, {70.f, 36.f}, 26,
                             TextAlignment::MiddleLeft);

    GameObject* clock = makePanel(hud, "ClockPanel", anchor::TopRight, {-116.f, -24.f}, {180.f, 56.f});
    // Minutes end at the colon and seconds begin at it, through their opposite alignments, so the
    // colon stays put while the digits change.
    clockMin = label(clock, "TimerMinText", "00", anchor::Center, {-42.f, 0.f}, {70.f, 50.f}, 38,
                     TextAlignment::MiddleRight);
    label(clock, "TimerColon", ":", anchor::Center, {0.f, 2.f}, {14.f, 50.f}, 38);
    clockSec = label(clock, "TimerSecText", "00", anchor::Center, {42.f, 0.f}, {70.f, 50.f}, 38,
                     TextAlignment::MiddleLeft);
    // Both references are set by this point; the chained assignment makes the two halves of the
    // clock bold together.
    clockMin->bold = clockSec->bold = true;

    GameObject* level =
        makePanel(hud, "LevelPanel", anchor::TopRight, {-116.f, -86.f}, {180.f, 30.f}, palette::Shade);
    label(level, "LevelLabel", "LEVEL", anchor::MiddleLeft, {30.f, 0.f}, {70.f, 28.f}, 18,
          TextAlignment::MiddleLeft, palette::Accent);
    gm.LevelNum = label(level, "LevelNum", "1", anchor::MiddleLeft, {104.f, 0.f}, {46.f, 28.f}, 20,
                        TextAlignment::MiddleLeft);

    GameObject* ammo = makePanel(hud, "AmmoPanel", anchor::BottomRight, {-24.f, 24.f}, {250.f, 72.f});
    gm.BulletLeft = label(ammo, "BulletLeft", "0", anchor::MiddleLeft, {12.f, 0.f}, {90.f, 64.f}, 48,
                          TextAlignment::MiddleRight);
    label(ammo, "AmmoSlash", "/", anchor::MiddleLeft, {108.f, -6.f}, {20.f, 48.f}, 30);
    gm.Ammo = label(ammo, "Ammo", "0", anchor::MiddleLeft, {132.f, -6.f}, {100.f, 48.f}, 30,
                    TextAlignment::MiddleLeft, vec4(0.8f, 0.8f, 0.8f, 1.f));
    gm.BulletLeft->bold = true;

    // Reaches 24 + 76 = 100 units in from the right edge. The clock and level panels start at 116,
    // which leaves a gap of 16 between them and the button.
    Button* pause = makeButton(hud, "PauseButton", "II", anchor::TopRight, {-24.f, -24.f}, {76.f, 76.f},
                               {ui.op("Pause")});
    pause->gameObject().addComponent<PauseControl>();  // the phone's call or home button pauses too
}

// Creates the crosshair canvas and the touch canvas separately, because the crosshair has to lie
// under the scope overlay while the touch controls lie over it. Both roots go to the controller,
// so each can be switched as a whole.
void buildFpsAndTouch(MissionController& gm) {
    GameObject* fps = makeCanvas("FPSCanvas", layer::Crosshair);
    gm.FPSCanvas = fps;
    Image* cross = makeImage(fps, "Crosshair", anchor::Center, {0.f, 0.f}, {36.f, 36.f},
                             vec4(1.f, 1.f, 1.f, 0.85f), "crosshair");
    cross->raycastTarget = false;

    GameObject* touch = makeCanvas("TouchControlsRoot", layer::Touch);
    gm.TouchControlsRoot = touch;
    // The controls hold the player's bindings while pressed, as the phone's do.
    auto holds = [](Button* b, const char* binding) {
        // These buttons are made with an empty action list; what they do comes from this binding
        // alone. The name has to match a binding of the player's input.
        b->gameObject().addComponent<TouchButton>()->binding = binding;
    };
    // A column in the right-hand bar beside the scope's lens, so they stay usable zoomed.
    holds(makeButton(touch, "FireButton", "FIRE", anchor::BottomRight, {-50.f, 150.f}, {160.f, 160.f}, {},
                     vec4(0.86f, 0.2f, 0.18f, 0.8f)),
          "fire");
    holds(makeButton(touch, "ZoomButton", "ZOOM", anchor::BottomRight, {-70.f, 338.f}, {120.f, 110.f}, {},
                     vec4(1.f, 1.f, 1.f, 0.6f)),
          "zoom");
    holds(makeButton(touch, "ReloadButton", "R", anchor::BottomRight, {-85.f, 478.f}, {90.f, 90.f}, {},
                     vec4(1.f, 1.f, 1.f, 0.6f)),
          "reload");
    // Just a picture of the stick, with no button or binding attached. It is taken out of raycasts
    // so that it does not swallow the touches made on top of it.
    makeImage(touch, "MoveStick", anchor::BottomLeft, {60.f, 60.f}, {200.f, 200.f},
              vec4(1.f, 1.f, 1.f, 0.25f), "circle")
        ->raycastTarget = false;
}

// Builds a hidden notice and returns its panel, not its text, so that switching the returned
// object shows or hides both. The text takes the panel's full size and is therefore centred in it.
// The name is copied for the panel because it is needed again for the text's own name.
GameObject* banner(GameObject* parent, std::string name, std::string text, vec2 pos, vec2 size, vec4 color) {
    GameObject* g = makePanel(parent, name, anchor::Center, pos, size, palette::Shade);
    g->getComponent<Image>()->raycastTarget = false;
    Text* t = label(g, name + "Text", std::move(text), anchor::Center, {0.f, 0.f}, size, 36,
                    TextAlignment::MiddleCenter, color);
    t->bold = true;
    g->setActive(false);
    return g;
}

// Over the scope too, narrow enough to stay inside its lens, and stacked
// about the centre within the band every level panel's box covers (174 above
// it to 180 below), so a notice left up under a panel hides behind its box on
// every screen. The victory shares the civilian notice's slot: a level is not
// won and compromised at once.
void buildBanners(MissionController& gm) {
    GameObject* canvas = makeCanvas("BannerCanvas", layer::Feedback);
    gm.HeadshotAnim =
        banner(canvas, "HeadshotAnim", "HEADSHOT!", {0.f, 141.f}, {420.f, 66.f}, palette::Accent);
    gm.HeadshotAnim->addComponent<Animator>();
    // Heights must be checked against the neighbours when one of these changes. This notice spans
    // 56 - 46 = 10 to 102 above the centre, and the headshot one 108 to 174, which leaves 6
    // between them. The ammunition notice runs from 86 to 150 below the centre, leaving the band
    // between for the kill line of buildHitFeedback.
    gm.KillCityzenAnim = banner(canvas, "KillCityzenAnim", "CIVILIAN DOWN!\nMISSION COMPROMISED", {0.f, 56.f},
                                {560.f, 92.f}, palette::Bad);
    gm.bulletLeftPanel =
        banner(canvas, "bulletLeftPanel", "OUT OF AMMO", {0.f, -118.f}, {440.f, 64.f}, palette::Bad);
    gm.VictoryEffectCnv =
        banner(canvas, "VictoryEffectCnv", "MISSION ACCOMPLISHED", {0.f, 56.f}, {620.f, 92.f}, palette::Good);
}

// Makes a titled panel, hidden at first. Two objects come out of it: the returned root, which is
// what the controller switches on and off, and the inner box written through the last parameter,
// which is the parent for the panel's contents. The title is 40 units narrower than the box so
// long titles keep a margin.
GameObject* modal(GameObject* canvas, std::string name, std::string title, vec4 titleColor, vec2 size,
                  GameObject** box) {
    GameObject* g = makeModal(canvas, name, size, box);
    Text* t = label(*box, name + "Title", std::move(title), anchor::TopCenter, {0.f, -24.f},
                    {size.x - 40.f, 60.f}, 40, TextAlignment::MiddleCenter, titleColor);
    t->bold = true;
    g->setActive(false);
    return g;
}

void buildPanels(MissionController& gm, const Ui& ui) {
    GameObject* canvas = makeCanvas("PanelCanvas", layer::Panels);
    // Each modal call below overwrites this pointer with its own box. A panel's labels and buttons
    // therefore have to be added before the next modal call, or they would land in the following
    // panel.
    GameObject* box = nullptr;
    const vec2 wide{240.f, 64.f}, small{170.f, 58.f};

    gm.LevelComplete =
        modal(canvas, "LevelComplete", "MISSION COMPLETE", palette::Good, {640.f, 470.f}, &box);
    label(box, "RewardLabel", "REWARD", anchor::TopCenter, {-120.f, -110.f}, {200.f, 36.f}, 22,
          TextAlignment::MiddleCenter, palette::Accent);
    gm.Cashtext = label(box, "Cashtext", "0", anchor::TopCenter, {-120.f, -155.f}, {220.f, 56.f}, 44);
    label(box, "TargetsLabel", "TARGETS", anchor::TopCenter, {120.f, -110.f}, {200.f, 36.f}, 22,
          TextAlignment::MiddleCenter, palette::Accent);
    gm.TotalEnemyKillCOmp =
        label(box, "TotalEnemyKillCOmp", "0", anchor::TopCenter, {120.f, -155.f}, {220.f, 56.f}, 44);
    // The button and its caption are stored as game objects rather than as Button and Text, which
    // lets the controller switch them apart from the rest of the panel.
    gm.doubleRbutton = &makeButton(box, "doubleRbutton", "WATCH AD: x2 REWARD", anchor::Center, {0.f, -30.f},
                                   {400.f, 66.f}, {ui.op("DoubleRewardRV")}, palette::Good)
                            ->gameObject();
    gm.doubleRtext =
        &label(box, "doubleRtext", "Double your cash reward", anchor::Center, {0.f, -80.f}, {400.f, 30.f}, 18)
             ->gameObject();
    makeButton(box, "CompleteMenuButton", "MENU", anchor::BottomCenter, {-200.f, 40.f}, small,
               {ui.op("MainMenu")}, palette::PanelLight);
    makeButton(box, "CompleteRestartButton", "RETRY", anchor::BottomCenter, {0.f, 40.f}, small,
               {ui.op("Restart")}, palette::PanelLight);
    makeButton(box, "NextButton", "NEXT", anchor::BottomCenter, {200.f, 40.f}, small, {ui.op("NextMission")});

    gm.LevelFailed = modal(canvas, "LevelFailed", "MISSION FAILED", palette::Bad, {600.f, 400.f}, &box);
    // Starts with the line for NONE so the text is valid before a reason is known. The controller
    // keeps the reference and can replace it when the level fails.
    gm.FailReasonText = label(box, "FailReasonText", std::string(failReasonLine(FailReason::NONE)),
                              anchor::TopCenter, {0.f, -100.f}, {540.f, 44.f}, 24);
    makeButton(box, "SkipButton", "WATCH AD: SKIP LEVEL", anchor::Center, {0.f, 0.f}, {400.f, 66.f},
               {ui.op("SkipLevelRV")}, palette::Good);
    makeButton(box, "FailedMenuButton", "MENU", anchor::BottomCenter, {-110.f, 40.f}, small,
               {ui.op("MainMenu")}, palette::PanelLight);
    makeButton(box, "FailedRestartButton", "RETRY", anchor::BottomCenter, {110.f, 40.f}, small,
               {ui.op("Restart")});

    gm.LevelPaused = modal(canvas, "LevelPaused", "PAUSED", palette::White, {600.f, 500.f}, &box);
    makeButton(box, "ResumeButton", "RESUME", anchor::TopCenter, {0.f, -130.f}, wide, {ui.op("Resume")});
    // The amount in the caption is fixed text, and the time granted is decided by the controller's
    // action. Changing one does not change the other, and the same caption appears again on the
    // time-up panel, which calls a different action.
    makeButton(box, "ExtraTimeButton", "WATCH AD: +2:00", anchor::TopCenter, {0.f, -210.f}, {400.f, 64.f},
               {ui.op("OnPuseTimeRevive")}, palette::Good);
    makeButton(box, "PauseSkipButton", "WATCH AD: SKIP LEVEL", anchor::TopCenter, {0.f, -290.f},
               {400.f, 64.f}, {ui.op("SkipLevelRV")}, palette::Good);
    makeButton(box, "PauseMenuButton", "MENU", anchor::BottomCenter, {-110.f, 36.f}, small,
               {ui.op("MainMenu")}, palette::PanelLight);
    makeButton(box, "PauseRestartButton", "RETRY", anchor::BottomCenter, {110.f, 36.f}, small,
               {ui.op("Restart")}, palette::PanelLight);

    gm.TimeReviePanel = modal(canvas, "TimeReviePanel", "TIME'S UP", palette::Accent, {600.f, 360.f}, &box);
    makeButton(box, "TimeReviveButton", "WATCH AD: +2:00", anchor::Center, {0.f, 10.f}, {400.f, 66.f},
               {ui.op("OnTimeRevive")}, palette::Good);
    // Giving up here and giving up on the health panel call different actions, so the two ways of
    // failing stay distinct for the controller.
    makeButton(box, "TimeGiveUpButton", "GIVE UP", anchor::BottomCenter, {0.f, 36.f}, small,
               {ui.op("Onlevelfail")}, palette::PanelLight);

    gm.HealthRevivePanel =
        modal(canvas, "HealthRevivePanel", "YOU ARE DOWN", palette::Bad, {600.f, 360.f}, &box);
    makeButton(box, "HealthReviveButton", "WATCH AD: REVIVE", anchor::Center, {0.f, 10.f}, {400.f, 66.f},
               {ui.op("OnHealthReviveRV")}, palette::Good);
    makeButton(box, "HealthGiveUpButton", "GIVE UP", anchor::BottomCenter, {0.f, 36.f}, small,
               {ui.op("LevelFailedHealth")}, palette::PanelLight);

    gm.RateUsPanel =
        modal(canvas, "RateUsPanel", "ENJOYING VANTORAX?", palette::Accent, {600.f, 360.f}, &box);
    label(box, "RateUsText", "Rate us five stars on the store!", anchor::Center, {0.f, 30.f}, {520.f, 40.f},
          24);
    makeButton(box, "RateButton", "RATE NOW", anchor::BottomCenter, {110.f, 40.f}, small, {ui.op("RateUs")});
    // Declining goes on to the level-complete action, so this panel stands in front of the
    // completion flow and is not a dead end.
    makeButton(box, "RateLaterButton", "LATER", anchor::BottomCenter, {-110.f, 40.f}, small,
               {ui.op("Onlevelcomplete")}, palette::PanelLight);

    // Has a canvas of its own because it must cover the panels as well. The image is stretched
    // over the whole canvas and fully opaque, so nothing of the scene shows through while it is
    // up.
    GameObject* loadingCanvas = makeCanvas("LoadingCanvas", layer::Loading);
    GameObject* loading = makeStretched(loadingCanvas, "Loading");
    loading->addComponent<Image>()->color = vec4(0.02f, 0.02f, 0.03f, 1.f);
    label(loading, "LoadingText", "LOADING...", anchor::BottomRight, {-40.f, 40.f}, {320.f, 50.f}, 32,
          TextAlignment::MiddleRight, palette::Accent);
    loading->setActive(false);
    gm.Loading = loading;
}

// Builds the briefing shown before a mission, with the descriptions of all the mode's levels
// stacked in the same spot and hidden. The controller has to show just the one for the current
// level; two at once would print over each other.
void buildObjective(MissionController& gm, const Ui& ui, const ModeContent& content) {
    GameObject* canvas = makeCanvas("ObjectiveCanvas", layer::Objective);
    // The start button's last action hides this canvas through the toggle, so the component has to
    // be on the same object that is passed to the button as its target.
    canvas->addComponent<PanelToggle>();
    // In the middle, clear of the touch controls on both sides.
    GameObject* box = makePanel(canvas, "ObjectivePanel", anchor::Center, {0.f, -10.f}, {560.f, 440.f});
    label(box, "ObjectiveTitle", "OBJECTIVE", anchor::TopLeft, {30.f, -24.f}, {300.f, 50.f}, 38,
          TextAlignment::MiddleLeft, palette::Accent)
        ->bold = true;
    label(box, "MissionLabel", "MISSION", anchor::TopRight, {-90.f, -24.f}, {140.f, 50.f}, 24,
          TextAlignment::MiddleRight);
    gm.getLevelNumber = label(box, "getLevelNumber", "1", anchor::TopRight, {-30.f, -24.f}, {56.f, 50.f}, 32,
                              TextAlignment::MiddleLeft, palette::Accent);
    for (const LevelContent& level : content.levels) {
        Text* d = label(box, "LevelDescription" + std::to_string(level.level), level.description,
                        anchor::TopLeft, {30.f, -100.f}, {500.f, 220.f}, 26, TextAlignment::UpperLeft);
        d->gameObject().setActive(false);
        // Both lists grow together in content order, so an index means the same level in either:
        // the first level's text object and its description string are both at 0.
        gm.levelDescriptionTxt.emplace_back(&d->gameObject());
        gm.LevelNewDescriotion.push_back(level.description);
    }
    // The button carries four actions. Three belong to the controller and take its prefix; the
    // hide action belongs to the canvas's toggle and must not be given that prefix.
    Button* start = makeButton(box, "ObjectiveStartBtn", "START MISSION", anchor::BottomCenter, {0.f, 36.f},
                               {300.f, 70.f},
                               {ui.op("ObjectiveCameraoff"), ui.op("StartboolFunc"),
                                ui.op("levelSartSoundFun"), "PanelToggle.Hide@"},
                               palette::Accent, canvas);
    // Made hidden and handed to the controller, which holds the only stored reference to it and so
    // decides when the mission can be started.
    start->gameObject().setActive(false);
    gm.ObjectiveStartBtn = &start->gameObject();
}

// ---- scope and hit feedback -----------------------------------------------------------

// While zoomed the scope covers the HUD's panels (they join the weapons'
// SniperObjects); the pause button, the ammunition and the touch controls sit
// in the bars beside the lens and stay. The target count and the clock come
// back small inside the lens, either side of its lower post.
void buildScopeHud(Engine& engine, MissionController& gm, const Ref<Text>& clockMin,
                   const Ref<Text>& clockSec) {
    // Needs the HUD panels and the weapons to exist already, since both are found by searching the
    // engine. Names that are not found are skipped, so the list holds no null entries.
    std::vector<Ref<GameObject>> hidden;
    for (const char* name : {"HealthBar", "KillsPanel", "HeadshotPanel", "ClockPanel", "LevelPanel"})
        if (GameObject* g = engine.findAny(name)) hidden.emplace_back(g);
    for (Component* c : engine.components())
        if (auto* w = dynamic_cast<WeaponBehavior*>(c))
            w->SniperObjects.insert(w->SniperObjects.end(), hidden.begin(), hidden.end());

    GameObject* overlay = engine.findAny("SniperImage1");
    // Without the overlay there is nowhere to put the small readouts. The panels have already
    // joined the weapons' lists by then, so they are still hidden while zoomed.
    if (!overlay) return;
    // Builds one small caption-and-value plate and returns the value text, empty until the readout
    // fills it. With a width of 150 and offsets of -85 and 85, the plates span -160 to -10 and 10
    // to 160, leaving 20 units free in the middle for the lens's lower post.
    auto pill = [&](const char* name, const char* caption, float x) {
        GameObject* g =
            makePanel(overlay, name, anchor::BottomCenter, {x, 44.f}, {150.f, 36.f}, palette::Shade);
        g->getComponent<Image>()->raycastTarget = false;
        label(g, std::string(name) + "Label", caption, anchor::MiddleLeft, {10.f, 0.f}, {70.f, 34.f}, 16,
              TextAlignment::MiddleLeft, palette::Accent);
        return label(g, std::string(name) + "Text", "", anchor::MiddleRight, {-8.f, 0.f}, {60.f, 34.f}, 22,
                     TextAlignment::MiddleRight);
    };
    // The readout is given the HUD's own texts as its sources and the two plates as its outputs.
    // Count and clock therefore have a single origin, and the scope needs no separate updates from
    // the controller or the level handler.
    auto* readout = overlay->addComponent<ScopeReadout>();
    readout->kills = gm.NumEnemyKill;
    readout->total = gm.TotalEnemyTxt;
    readout->minutes = clockMin;
    readout->seconds = clockSec;
    readout->targetsText = pill("ScopeTargets", "TARGETS", -85.f);
    readout->clockText = pill("ScopeClock", "TIME", 85.f);
}

// Creates the markers and the kill line hidden, and gives them to the HitFeedback component on the
// same canvas. The component sits on the canvas and not on a marker, so it stays active while the
// things it shows are switched off.
void buildHitFeedback() {
    GameObject* canvas = makeCanvas("FeedbackCanvas", layer::Feedback);
    auto* feedback = canvas->addComponent<HitFeedback>();
    auto marker = [&](const char* name, float size, vec4 color) {
        Image* m = makeImage(canvas, name, anchor::Center, {0.f, 0.f}, {size, size}, color, "hitmarker");
        m->raycastTarget = false;
        m->gameObject().setActive(false);
        return &m->gameObject();
    };
    // The head marker differs in both size and colour, 62 against 46 and red against white, so the
    // two remain distinguishable at the same spot in the centre.
    feedback->HitMarker = marker("HitMarker", 46.f, vec4(1.f, 1.f, 1.f, 0.95f));
    feedback->HeadHitMarker = marker("HeadHitMarker", 62.f, vec4(1.f, 0.22f, 0.16f, 1.f));
    // Below the crosshair, between the civilian notice and the ammunition's.
    GameObject* confirm = makeUiObject(canvas, "KillConfirm", anchor::Center, {0.f, -59.f}, {420.f, 42.f});
    // The line's holder spans 59 - 21 = 38 to 80 below the centre. The civilian notice ends 10
    // above the centre and the ammunition notice begins 86 below it, so all three can be up
    // together.
    Text* line = label(confirm, "KillConfirmText", "", anchor::Center, {0.f, 0.f}, {420.f, 42.f}, 30,
                       TextAlignment::MiddleCenter, palette::Accent);
    line->bold = true;
    confirm->setActive(false);
    feedback->KillConfirm = confirm;
    feedback->KillConfirmText = line;
}

// ---- world ----------------------------------------------------------------------------

GameObject* buildPlayer(const GunTable& guns) {
    // Builds the player as a chain: the body holds the camera, the camera holds the rack, and the
    // rack holds the guns. The guns thereby follow the view without code of their own.
    GameObject* player = Engine::current().createObject("FPS Player");
    player->tag = "Player";
    auto* avatar = player->addComponent<fps::PlayerAvatar>();
    // Must remain the player's first child. assembleGameplay reaches the camera as child 0, both
    // to set its sky colour and to give it to the spawner.
    GameObject* cam = Engine::current().createObject("MainCamera", player);
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0.f, 1.6f, 0.f};
    cam->addComponent<Camera>()->fieldOfView = 60.f;
    auto* look = cam->addComponent<fps::LookInput>();
    GameObject* rackObj = Engine::current().createObject("WeaponRack", cam);
    auto* rack = rackObj->addComponent<fps::WeaponRack>();
    // Slot 0 unarmed, slot 1 the sidearm, slots 2..7 the store's guns 0..5.
    for (int i = 0; i < 2 + kStoreGuns; ++i) {
        // Slot 0 yields no gun, slot 1 the sidearm, and later slots are shifted down by two, so
        // slot 3 is the store's gun 1. tuneFromTable uses the same shift, and the two must change
        // together.
        const GunContent* gun = i == 1   ? &guns.sidearm
                                : i >= 2 ? &guns.store[static_cast<std::size_t>(i - 2)]
                                         : nullptr;
        std::string name = gun ? gun->id : "Unarmed";
        // An object still needs a name when the table gives no id; slot 3 would then be called
        // "Gun3".
        if (name.empty()) name = "Gun" + std::to_string(i);
        GameObject* g = Engine::current().createObject(name, rackObj);
        auto* w = g->addComponent<WeaponBehavior>();
        w->weaponNumber = i;
        // A gun with a magazine of 5 starts with a clip of 5, a reload of 5 and 5 rounds loaded.
        // The unarmed slot has a clip of 1 and not 0, but no rounds loaded and no reserve, so its
        // clip size is still a positive number.
        w->bulletsPerClip = w->bulletsToReload = gun ? gun->magazine : 1;
        w->bulletsLeft = gun ? gun->magazine : 0;
        w->ammo = gun ? gun->reserve : 0;
        if (gun) applyGunLook(*g, *gun);
        // All slots start switched off, leaving the choice of gun to the rack. Entries are added
        // in slot order, empty-handed slot included, so a position in weaponOrder equals that
        // weapon's weaponNumber.
        g->setActive(false);
        rack->weaponOrder.emplace_back(g);
    }
    // Slot 2 is the store's gun 0, so the rack's first weapon is a store gun and not the sidearm.
    rack->firstWeapon = 2;
    avatar->lookComponent = look;
    avatar->weaponRack = rack;
    return player;
}

// The numbers the weapons use in play, from the gun table (after the rack's
// shared handling is set up).
void tuneFromTable(GameObject& player, const GunTable& guns) {
    // The search passes true to include inactive objects, as the guns beneath the rack are all
    // switched off when they are built.
    fps::WeaponRack* rack = player.getComponentInChildren<fps::WeaponRack>(true);
    if (!rack) return;
    // Starts at 1 because the unarmed slot has no row in the gun table.
    for (std::size_t slot = 1; slot < rack->weaponOrder.size(); ++slot) {
        GameObject* g = rack->weaponOrder[slot].get();
        WeaponBehavior* w = g ? g->getComponent<WeaponBehavior>() : nullptr;
        // The highest slot with a row is the number of store guns plus one: with six guns that is
        // slot 7, which reads store[5]. A slot beyond it, or one without a weapon, keeps the
        // values it has.
        if (!w || slot > guns.store.size() + 1) continue;
        const GunContent& gun = slot == 1 ? guns.sidearm : guns.store[slot - 2];
        w->damage = gun.damage;
        w->range = gun.range;
        w->fireRate = gun.fireRate;
        w->zoomFOV = gun.zoomFOV;
        w->force = gun.force;
    }
}

// The scene's sound manager, the same in every scene (scenes/SceneSounds.h).
void buildSoundManager() {
    addSoundManager(Engine::current());
}

// Makes a template, to be copied for each blast. Size scales the rate, the particle size and the
// speed, but not the timing. At size 1 it emits 120 a second for 0.6 seconds, about 72 particles;
// at 2.5 it emits 300 a second, about 180, which fly out at 15 instead of 6.
GameObject* explosionTemplate(const char* name, float size) {
    GameObject* t = Engine::current().createTemplate(name);
    auto* p = t->addComponent<ParticleSystem>();
    p->loop = false;
    p->duration = 0.6f;
    p->rateOverTime = 120.f * size;
    p->startSize = size;
    p->startLifetime = 1.2f;
    p->startSpeed = 6.f * size;
    p->shapeAngle = 80.f;
    p->startColor = vec4(1.f, 0.55f, 0.15f, 1.f);
    // The last particles are born at 0.6 seconds and live 1.2, so the effect is over at 1.8.
    // Removal at 3 seconds cannot cut it short; raising the duration or lifetime above should keep
    // their sum below this.
    t->addComponent<AutoDestroy>()->seconds = 3.f;
    return t;
}

// Characters of one level; also fills the level's pedestrian group.
void buildCharacters(const LevelContent& level, GameObject* levelRoot, MissionController::Pedistrians& group,
                     bool heliRigs) {
    // The markers get a parent beside the characters, not on them. A target that was a child of
    // its character would move along with it and could not be reached.
    GameObject* markers = Engine::current().createObject("Markers" + std::to_string(level.level), levelRoot);
    int enemies = 0, civilians = 0;
    for (std::size_t i = 0; i < level.characters.size(); ++i) {
        const CharacterContent& c = level.characters[i];
        CharacterDesc desc;
        desc.role = c.enemy ? CharacterRole::Enemy : CharacterRole::Civilian;
        // Enemies and civilians are counted separately from 1, so the second enemy of level 3 is
        // "Enemy3_2" however many civilians come before it in the content.
        desc.name = (c.enemy ? "Enemy" : "Civilian") + std::to_string(level.level) + "_" +
                    std::to_string(c.enemy ? ++enemies : ++civilians);
        desc.position = c.position;
        desc.yawDegrees = c.yaw;
        desc.hitPoints = c.hitPoints;
        desc.fleeOnDeath = c.fleeOnDeath;
        desc.attackDamage = c.attackDamage;
        desc.attackInterval = c.attackInterval;
        desc.notWalking = !c.walkTo.has_value();
        desc.outfit = c.outfit;
        // A character with a route is moved along it by a PathMover, so it is kept off the
        // navigation mesh; otherwise two systems would be setting its position.
        desc.onNavMesh = c.onNavMesh && c.route.empty();
        desc.animationFlags = c.animation;
        GameObject* g = makeCharacter(levelRoot, desc);
        LevelController* lc = levelControllerOf(g);
        // A walking target is set only when the content gives one, in step with notWalking above.
        // The goal below is set for everyone, so code that sends a character running finds a
        // marker to aim at.
        if (c.walkTo) lc->walkingtarget = &makeMarker(markers, desc.name + "_Walk", *c.walkTo)->transform();
        // Nowhere of its own to run: it stays where it is.
        const vec3 run = c.runTo.value_or(c.position);
        lc->goal = &makeMarker(markers, desc.name + "_Goal", run)->transform();
        if (!c.route.empty()) {
            auto* mover = g->addComponent<PathMover>();
            mover->points = c.route;
            mover->loop = true;
            mover->speed = c.routeSpeed;
        }
        // People are listed in content order, and the helicopters are added after them. Code that
        // addresses the group by index depends on this order.
        group.people.emplace_back(g);
    }
    for (std::size_t i = 0; i < level.helicopters.size(); ++i) {
        const HelicopterContent& h = level.helicopters[i];
        const std::string name = "Heli" + std::to_string(level.level) + "_" + std::to_string(i + 1);
        // The bullet camera's marker rides on the struck helicopter as a child
        // of the struck node (mode 1) or of that node's parent (mode 2); in
        // mode 2 the flight path therefore moves a rig that carries the body.
        GameObject* flier = levelRoot;
        // With rigs, an extra parent is made at the helicopter's position and becomes the thing
        // that flies. Without them the helicopter itself flies, which is why flier is redirected
        // to it a few lines below.
        if (heliRigs) {
            flier = Engine::current().createObject(name + "_Rig", levelRoot);
            flier->transform().setPosition(h.position);
        }
        GameObject* heli = Engine::current().createObject(name, flier);
        if (!heliRigs) flier = heli;
        heli->tag = "heli";
        heli->transform().setPosition(h.position);
        // The collider has the size of the intact body and sits on the helicopter itself, so it
        // stays in place when the intact model is hidden.
        heli->addComponent<BoxCollider>()->size = {3.f, 2.5f, 9.f};
        GameObject* intact = makeBox(heli, name + "_Intact", h.position, {3.f, 2.5f, 9.f}, "helicopter",
                                     vec4(0.25f, 0.3f, 0.25f, 1.f), false);
        // The first hit hides the intact paint and bares the scorched hull
        // inside it, so a hit helicopter stays in sight until it blows up.
        makeBox(heli, name + "_Hull", h.position, {2.94f, 2.45f, 8.9f}, "helicopter",
                vec4(0.13f, 0.12f, 0.11f, 1.f), false);
        // Only the intact box is given to the target as its model, so hiding it leaves the hull
        // visible. The hull is 0.06 narrower, 0.03 on each side, which keeps its faces behind the
        // intact ones and not level with them.
        auto* target = heli->addComponent<fps::BlastTarget>();
        target->intactModel = intact;
        target->hitPoints = h.hitPoints;
        target->noDamage = h.noDamage;
        // With no path the helicopter simply stays at its position. The mover goes on flier, which
        // is either the rig or the helicopter as chosen above.
        if (!h.path.empty()) {
            auto* mover = flier->addComponent<PathMover>();
            mover->points = h.path;
            mover->loop = true;
            mover->speed = h.speed;
        }
        // The body is listed even when a rig carries it, because the tag, collider and hit points
        // are on the body.
        group.people.emplace_back(heli);
    }
}

// Exits that fail the level when an escaping hostile reaches them: a trigger
// shots pass through (layer 2), marked by a striped post the player can see.
void buildFailZones(const LevelContent& level, GameObject* levelRoot) {
    // A level without exits passes through here and creates nothing. Each exit is a trigger box
    // with a post and flag as its children, numbered from 1 within the level.
    for (std::size_t i = 0; i < level.failZones.size(); ++i) {
        const FailZoneContent& z = level.failZones[i];
        const std::string name = "FailZone" + std::to_string(level.level) + "_" + std::to_string(i + 1);
        GameObject* g = Engine::current().createObject(name, levelRoot);
        g->transform().setPosition(z.position);
        g->setLayer(2);
        auto* box = g->addComponent<BoxCollider>();
        box->size = z.size;
        box->isTrigger = true;
        g->addComponent<ObjecTriggerFailed>();
        // The position is the centre of the box, so half its height is taken off to find the
        // ground. A zone 3 high centred at y 1.5 has its foot at 0; the post is 4 high and centred
        // 2 above that, so it stands from 0 to 4 whatever the zone's height.
        const vec3 foot = z.position - vec3(0.f, z.size.y * 0.5f, 0.f);
        GameObject* post = makeBox(g, name + "_Marker", foot + vec3(0.f, 2.f, 0.f), {0.3f, 4.f, 0.3f}, "box",
                                   vec4(0.9f, 0.15f, 0.1f, 1.f), false);
        post->addComponent<PlacePiece>()->kind = "exit_marker";
        // The flag is 0.7 high and centred 3.6 above the foot, from 3.25 to 3.95, just below the
        // top of the post. Shifted by half its own width, it extends to one side only.
        makeBox(post, name + "_Flag", foot + vec3(0.6f, 3.6f, 0.f), {1.2f, 0.7f, 0.05f}, "box",
                vec4(0.95f, 0.85f, 0.1f, 1.f), false);
    }
}

// Call it only for a level that has waves, since the optional is read without a check;
// assembleGameplay makes that test.
void buildWaves(const LevelContent& level, GameObject* levelRoot, const vec3& playerPos) {
    const WavesContent& w = *level.waves;
    GameObject* g = Engine::current().createObject("Waves" + std::to_string(level.level), levelRoot);
    auto* spawner = g->addComponent<Wavespawner>();
    spawner->timeBetweenwaves = w.timeBetweenwaves;
    for (std::size_t i = 0; i < w.spawnPoints.size(); ++i)
        spawner->Wavespwanpoint.emplace_back(
            &makeMarker(g, "WaveSpawn" + std::to_string(i + 1), w.spawnPoints[i])->transform());
    // If the content names no destination, the soldiers head for a point 30 units along +z from
    // the player's spawn, at ground height. A spawn at (5, 12, -40) gives (5, 0, -10). The
    // player's own height is dropped because the spawn may be raised above the ground.
    GameObject* advance =
        makeMarker(g, "WaveAdvance", w.advanceTo.value_or(vec3(playerPos.x, 0.f, playerPos.z + 30.f)));
    // Copies are named like the level's people: WaveSoldierL_K, K counting the copies.
    const std::string soldierName = "WaveSoldier" + std::to_string(level.level);
    spawner->copyName = soldierName;
    for (std::size_t i = 0; i < w.list.size(); ++i) {
        const WaveContent& wave = w.list[i];
        // Hit points differ between waves, so each wave has a template of its own. The soldier is
        // built beneath the template, and its walking target and goal are one marker shared by all
        // waves of the level.
        GameObject* t = Engine::current().createTemplate("WaveEnemy" + std::to_string(level.level) + "_" +
                                                         std::to_string(i + 1));
        CharacterDesc desc;
        desc.name = soldierName;
        desc.hitPoints = wave.hitPoints;
        desc.attackDamage = w.attackDamage;
        desc.notWalking = false;
        desc.animationFlags = {"IsRifleRun"};
        GameObject* soldier = makeCharacter(t, desc);
        levelControllerOf(soldier)->walkingtarget = &advance->transform();
        levelControllerOf(soldier)->goal = &advance->transform();
        Wavespawner::Wave entry;
        entry.name = wave.name;
        // Points at the template's root and not at the soldier under it, so whatever copies the
        // entry takes the whole template.
        entry.Enemy = &t->transform();
        entry.count = wave.count;
        entry.rate = wave.rate;
        // Waves are stored in the order of the content's list.
        spawner->waves.push_back(entry);
    }
}

// The level's own rules, beside its handler.
void addLevelRules(GameObject& root, const LevelRulesContent& r) {
    // Translates the rules from content, where kinds are written as names, into the component's
    // enum values.
    auto* rules = root.addComponent<LevelRules>();
    auto kindOf = [](const std::string& name, const std::vector<std::string>& names, int fallback) {
        // Uses a name's position in the list as the enum's value. This holds only while the
        // enumerators count up from 0 in the same order as their names, so a gap or a reordering
        // would pick the wrong kind.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return fallback;
    };
    for (const LevelRulesContent::Action& a : r.finalShot) {
        const int kind = kindOf(a.action, vxEnumNames(LevelActionKind{}), -1);
        // An action with an unknown name is left out, while an unknown helicopter arrival further
        // down falls back to value 0. The actions that remain keep their order.
        if (kind < 0) continue;
        LevelAction action;
        action.hit = a.hit;
        action.action = static_cast<LevelActionKind>(kind);
        // For this action the content's group is ignored and group 0 is used, whatever number was
        // written.
        action.group = a.action == "stillFirst" ? 0 : a.group;
        action.member = a.member;
        rules->finalShot.push_back(action);
    }
    rules->fleeOnArrival = r.fleeOnArrival;
    rules->returnFireOnHit = r.returnFireOnHit;
    rules->stopPathOnHit = r.stopPathOnHit;
    rules->agentSpeed = r.agentSpeed;
    rules->heliArrival =
        static_cast<HeliArrivalKind>(kindOf(r.heliArrival, vxEnumNames(HeliArrivalKind{}), 0));
    rules->heliGroup = r.heliGroup;
    rules->heliSearchDescendants = r.heliSearchDescendants;
}

}  // namespace

// Builds the whole scene for one mode. Content problems are logged and do not stop the build; a
// level whose place is not found uses a default PlaceContent instead.
void assembleGameplay(Engine& engine, const MissionMode& mode) {
    std::vector<std::string> errors;
    const ModeContent content = loadModeContent(mode.contentFile, errors);
    const PlacesContent places = loadPlaces(mode.placesFile, errors);
    // An empty place name is accepted without a message. A name that matches no place is reported
    // with the level and the file, so the content can be corrected.
    for (const LevelContent& level : content.levels)
        if (!level.place.empty() && !places.find(level.place))
            errors.push_back("content/" + std::string(mode.contentFile) + ": level " +
                             std::to_string(level.level) + ": field 'place' names '" + level.place +
                             "', not a place of content/" + std::string(mode.placesFile));
    for (const std::string& e : errors) log::error(e);
    // The same list is passed to the gun table's loader later and logged again, so without this
    // the errors above would be printed twice.
    errors.clear();
    // One scene serves all the levels of its mode; it builds the place and the
    // people of the level being played (the others keep their handler only).
    const int current = std::clamp(LevelSelection::LoadLevel, 1, kContentLevels);
    const LevelContent& playing = content.levels[static_cast<std::size_t>(current - 1)];
    const PlaceContent* place = places.find(playing.place);
    const PlaceContent fallback;

    // The navigation world must exist when the scene is assembled, so it builds
    // the mesh before the level's agents are switched on.
    engine.service<NavigationWorld>().settings().cellSize = 0.35f;
    engine.beginAssembly();
    Ui ui{std::string(mode.controller) + "."};
    addGameSettings(engine);

    // The controller first: it brings the current level into range before
    // anything else reads it.
    GameObject* gmObject = engine.createObject("GameManager");
    // The class is found by the same string that forms the button prefix, so the buttons' actions
    // and the created controller belong to the same class.
    const TypeInfo* controllerType = TypeInfo::find(mode.controller);
    assert(controllerType && controllerType->create && "the mode's controller class is registered");
    // The registered create function attaches the component to the object it is given. The cast is
    // needed because the registry does not return the controller's own type.
    auto* gm = dynamic_cast<MissionController*>(controllerType->create(*gmObject));
    assert(gm && "the mode's controller class is a MissionController");
    // Added switched off, so it stays idle until something enables it.
    gmObject->addComponent<TimeManager>()->setEnabled(false);
    gmObject->addComponent<TimeScaleZero>();

    buildSoundManager();
    buildPlace(place ? *place : fallback);
    const GunTable guns = loadGunTable(errors);
    for (const std::string& e : errors) log::error(e);
    GameObject* player = buildPlayer(guns);
    // The sky colour is set only when the level's place was found; otherwise the camera keeps its
    // own clear colour.
    if (auto* cam = player->transform().child(0)->gameObject().getComponent<Camera>(); cam && place)
        cam->clearColor = place->environment.sky;

    // Filled by buildHud, then handed to the scope readout and to all the level handlers, so they
    // have to outlive the calls in between.
    Ref<Text> clockMin, clockSec;
    buildHud(*gm, ui, clockMin, clockSec);
    buildFpsAndTouch(*gm);
    buildBanners(*gm);
    buildPanels(*gm, ui);
    buildObjective(*gm, ui, content);
    // Comes after buildPlayer, whose guns it sets up, and before the next two calls: tuneFromTable
    // must have the last word on damage, range and rate, and buildScopeHud looks for the overlay
    // and the weapons.
    weapons::addPlayerWeapons(engine, *player);
    tuneFromTable(*player, guns);
    buildScopeHud(engine, *gm, clockMin, clockSec);
    buildHitFeedback();
    gm->HeliBlastPrefab = explosionTemplate("HeliBlast", 1.f);
    gm->BigHeliBlastPrefab = explosionTemplate("BigHeliBlast", 2.5f);

    GameObject* spawnRoot = engine.createObject("SpawnPoints");
    auto* spawner = spawnRoot->addComponent<playerspwan>();
    // Child 0 of the player is the camera made in buildPlayer.
    spawner->MainCamera = &player->transform().child(0)->gameObject().transform();

    GameObject* levels = engine.createObject("Levels");
    // All levels get a root, a handler, a spawn marker, an objective camera and a group, even when
    // not played. One entry per level is added to the spawn points, the groups and the level
    // roots, so the same index refers to the same level in all three.
    for (const LevelContent& level : content.levels) {
        const std::string n = std::to_string(level.level);
        const PlaceContent* at = places.find(level.place);
        const PlaceContent& lp = at ? *at : fallback;
        const vec3 spawnPos = level.spawnPosition.value_or(lp.sniperPosition);
        // Position and yaw are taken from the same source. If the level gives no position, its yaw
        // is ignored and both come from the place, so a direction meant for one spot is not
        // applied to another. The view below follows the same rule for yaw and pitch.
        const float spawnYaw = level.spawnPosition ? level.spawnYaw : lp.sniperYaw;
        spawner->spwanpoint.emplace_back(
            &makeMarker(spawnRoot, "SpawnPoint" + n, spawnPos, spawnYaw)->transform());

        GameObject* root = engine.createObject("Level" + n, levels);
        auto* handler = root->addComponent<LevelHandler>();
        if (level.rules.present) addLevelRules(*root, level.rules);
        handler->EnemyKill = level.killTarget;
        handler->HitHeliTarget = level.heliTarget;
        handler->WinScore = level.reward;
        handler->timer = level.clock;
        // Every handler writes to the same pair of clock texts, so only one level should be
        // running its clock at a time.
        handler->timerMinText = clockMin;
        handler->timerSecText = clockSec;
        const vec3 viewPos = level.viewPosition.value_or(lp.viewPosition);
        const float viewYaw = level.viewPosition ? level.viewYaw : lp.viewYaw;
        const float viewPitch = level.viewPosition ? level.viewPitch : lp.viewPitch;
        GameObject* view = makeMarker(root, "ObjectiveCamera" + n, viewPos);
        // Pitch tilts the view and yaw turns it; roll is fixed at 0 so the horizon stays level.
        view->transform().setRotation(math::eulerToQuat({viewPitch, viewYaw, 0.f}));
        auto* cam = view->addComponent<Camera>();
        cam->depth = 1.f;
        cam->clearColor = lp.environment.sky;
        handler->ObjectiveCamera = view;

        MissionController::Pedistrians group;
        group.name = "Level " + n;
        if (level.level == current) {
            buildCharacters(level, root, group, mode.camTargetOnHitParent);
            // Collects the people who can hurt the player. Helicopters are skipped because they
            // are given no NpcBrain here, and civilians or enemies with an attack damage of 0 are
            // left out. Wave soldiers are not in the group, so they are not collected here either.
            for (auto& p : group.people)
                if (auto* npc = p->getComponent<fps::NpcBrain>(); npc && npc->attackDamage > 0.f)
                    handler->AttackingAI.emplace_back(npc);
            buildFailZones(level, root);
            if (level.waves) buildWaves(level, root, spawnPos);
        }
        // Added for levels without people too, with an empty list, to keep the indices in step.
        // The group is moved from and must not be read after this line.
        gm->peopletorun.push_back(std::move(group));
        gm->LevelToActive.emplace_back(root);
        // Switched off once its children are in place, the current level included. The controller
        // has the roots in LevelToActive and can turn on the one to be played.
        root->setActive(false);
    }
    engine.endAssembly();
}

}  // namespace vx::scenes
