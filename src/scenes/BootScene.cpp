// The boot scene, first of the build: the ad services, the splash with the
// game's logo, the loading bar of a returning player and the privacy notice
// of a first start, driven by `loader`.

#include "ads/AdsSetup.h"
#include "menus/LoadingProgressBar.h"
#include "menus/UITextTypeWriter.h"
#include "menus/loader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/UIRect.h"
#include "scenes/MenuWidgets.h"
#include "scenes/SceneRegistry.h"
#include "scenes/SceneSounds.h"
#include "scenes/SettingsObject.h"

namespace vx::scenes {
namespace {

using namespace menu;

GameObject* buildSplash(GameObject* canvas) {
    GameObject* splash = makeScreen(canvas, "Splash", true);
    Image* reticle = makeImage(splash, "SplashReticle", anchor::Center, {0.f, 60.f}, {340.f, 340.f},
                               {1.f, 1.f, 1.f, 0.08f}, "reticle");
    // The reticle is a faint backdrop (alpha 0.08) as large as the title area; as a raycast target
    // it could catch taps meant for something else.
    reticle->raycastTarget = false;
    makeLabel(splash, "SplashLogo", "VANTORAX", anchor::Center, {0.f, 80.f}, {1000.f, 130.f}, 112,
              palette::Accent, TextAlignment::MiddleCenter, true);
    makeLabel(splash, "SplashSubtitle", "SNIPER MISSIONS", anchor::Center, {0.f, -10.f}, {800.f, 44.f}, 30,
              colors::Muted, TextAlignment::MiddleCenter, true);
    makeLabel(splash, "SplashPublisher", "QUORIN GAMES", anchor::BottomCenter, {0.f, 20.f}, {400.f, 30.f},
              kSmallSize, colors::Muted);
    return splash;
}

// The offsets count up from the bottom edge: bar at 86, "LOADING..." at 118, tagline at 170. A
// taller bar or another line of text means moving those above it.
GameObject* buildLoadingPanel(GameObject* canvas) {
    GameObject* panel = makeStretched(canvas, "SplashLoading");
    Text* tagline = makeLabel(panel, "SplashTagline", "", anchor::BottomCenter, {0.f, 170.f}, {900.f, 40.f},
                              kBodySize, palette::White);
    // The label is made with an empty text because its words go to the typewriter's `story`, on
    // the same object as the Text.
    tagline->gameObject().addComponent<UITextTypeWriter>()->story = "Steady your breath. Every shot counts.";
    makeLabel(panel, "SplashLoadingText", "LOADING...", anchor::BottomCenter, {0.f, 118.f}, {400.f, 34.f},
              kSmallSize, colors::Muted, TextAlignment::MiddleCenter, true);
    Image* fill = makeStatBar(panel, "SplashLoadingBar", anchor::BottomCenter, {0.f, 86.f}, {620.f, 18.f});
    // The component sits on the panel, not on the bar, so it is switched off and on together with
    // the panel. It reaches the fill by this pointer, not by name.
    auto* progress = panel->addComponent<LoadingProgressBar>();
    progress->bar = fill;
    progress->seconds = 9.f;
    panel->setActive(false);
    return panel;
}

// makeDialog gives back two objects: the contents go into `box`, while `modal` is the one to show
// or hide, so that is what gets returned.
GameObject* buildPrivacyPanel(GameObject* canvas) {
    GameObject* box = nullptr;
    GameObject* modal = makeDialog(canvas, "PrivacyPanel", {780.f, 440.f}, &box);
    makeLabel(box, "PrivacyTitle", "PRIVACY POLICY", anchor::TopCenter, {0.f, -28.f}, {700.f, 50.f}, 40,
              palette::Accent, TextAlignment::MiddleCenter, true);
    makeLabel(box, "PrivacyText",
              "Vantorax is free to play thanks to advertising. Our ad and analytics partners may collect "
              "device identifiers and usage data as described in our Privacy Policy.\n\nTap ACCEPT to agree "
              "and start playing.",
              anchor::TopCenter, {0.f, -96.f}, {700.f, 200.f}, kBodySize, palette::White,
              TextAlignment::UpperCenter);
    // The actions are bound by text, so the compiler does not check them: "loader" and the method
    // names must change together with the component that assembleBoot adds.
    makeSecondaryButton(box, "PrivacyReadButton", "READ POLICY", anchor::BottomCenter, {-170.f, 32.f},
                        {300.f, 76.f}, {call("loader.Readpolicy")});
    // The two button centres are 340 apart and each button is 300 wide, which leaves a gap of 40.
    makePrimaryButton(box, "PrivacyAcceptButton", "ACCEPT", anchor::BottomCenter, {170.f, 32.f},
                      {300.f, 76.f}, {call("loader.Acceptit")}, palette::Good);
    modal->setActive(false);
    return modal;
}

}  // namespace

// Both panels come back inactive, so neither shows over the splash until it is activated; `loader`
// holds the pointers for that. The splash itself is not handed on.
void assembleBoot(Engine& engine) {
    ads::addAdObjects(engine);
    addGameSettings(engine);
    addSoundManager(engine);

    GameObject* canvas = makeCanvas("BootCanvas");
    buildSplash(canvas);
    GameObject* loading = buildLoadingPanel(canvas);
    GameObject* privacy = buildPrivacyPanel(canvas);

    // Comes after the panels because its fields are filled from them. The object is called
    // "Loader" but the component type is `loader`, the spelling the button actions use.
    auto* boot = engine.createObject("Loader")->addComponent<loader>();
    boot->loadingpanel = loading;
    boot->privacypanel = privacy;
}

}  // namespace vx::scenes
