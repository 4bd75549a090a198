// The "MainMenu" scene: MenuManagerScript with its seven panels (home,
// settings, the two level lists, gun store, quit, mode selection), the top bar
// with the cash balance, the not-enough-cash notice, the level loading screen,
// the level list component and the scene's sound manager.

#include <string>
#include <vector>

#include "ads/PromotionAdCalling.h"
#include "menus/GameSettings.h"
#include "menus/LevelSelection.h"
#include "menus/MenuManagerScript.h"
#include "menus/SettingsPanel.h"
#include "menus/TabularView.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/UIRect.h"
#include "scenes/GunContent.h"
#include "scenes/MainMenuParts.h"
#include "scenes/MenuWidgets.h"
#include "scenes/PanelToggle.h"
#include "scenes/SceneRegistry.h"
#include "scenes/SceneSounds.h"
#include "scenes/SettingsObject.h"

namespace vx::scenes {
namespace {

using namespace menu;

// One entry serves both the home strip and the quit dialog. The op is a bare method name: it is
// joined to "MenuManagerScript." in the first and to "PromotionAdCalling." in the second, so both
// must offer an operation of that name. It also forms the object names.
struct Promo {
    const char* op;
    const char* title;
};
// The op strings are looked up as operation names, so their spelling, "BusSmiulator" included, may
// change only together with the operations. The two loops over this table run to a fixed 5, so a
// new entry needs them changed too.
constexpr Promo kPromos[] = {
    {"CarStunt", "MEGA RAMP\nCAR STUNTS"}, {"Shooting", "COMMANDO\nSTRIKE"},
    {"BikeStunt", "BIKE STUNT\nTRICKS"},   {"BusSmiulator", "COACH BUS\nDRIVER"},
    {"ParkingGame", "CAR PARKING\nPRO"},
};

// Home is left active when it is returned, while the settings, level, quit and mode selection
// panels switch themselves off at the end of their builders. That makes it the panel showing once
// the scene is assembled.
GameObject* buildHome(GameObject* canvas) {
    GameObject* home = makeScreen(canvas, "HomePanel", true);
    Image* reticle = makeImage(home, "HomeReticle", anchor::TopCenter, {0.f, -70.f}, {260.f, 260.f},
                               {1.f, 1.f, 1.f, 0.07f}, "reticle");
    // The reticle is decoration behind the logo and must not catch taps.
    reticle->raycastTarget = false;
    makeLabel(home, "HomeLogo", "VANTORAX", anchor::TopCenter, {0.f, -110.f}, {900.f, 120.f}, 100,
              palette::Accent, TextAlignment::MiddleCenter, true);
    makeLabel(home, "HomeSubtitle", "SNIPER MISSIONS", anchor::TopCenter, {0.f, -238.f}, {700.f, 40.f}, 28,
              colors::Muted, TextAlignment::MiddleCenter, true);

    makePrimaryButton(home, "PlayButton", "PLAY", anchor::Center, {0.f, 10.f}, {360.f, 100.f},
                      {call("MenuManagerScript.Play")});
    makeSecondaryButton(home, "SettingsButton", "SETTINGS", anchor::Center, {-135.f, -100.f}, {250.f, 70.f},
                        {call("MenuManagerScript.Setting")});
    makeSecondaryButton(home, "QuitButton", "QUIT", anchor::Center, {135.f, -100.f}, {250.f, 70.f},
                        {call("MenuManagerScript.QuitPanel")});

    // Left column: the outside pages.
    const struct {
        // The op is the full operation name here, class included, unlike the bare names in
        // kPromos.
        const char* name;
        const char* label;
        const char* op;
    } links[] = {{"PrivacyButton", "PRIVACY", "MenuManagerScript.Readpolicy"},
                 {"MoreGamesButton", "MORE GAMES", "MenuManagerScript.MoreGames"},
                 {"ShareButton", "SHARE", "MenuManagerScript.ShareGame"},
                 {"RateButton", "RATE US", "MenuManagerScript.RateUs"}};
    // The buttons stack upwards from the bottom left corner: 56 high at a step of 66, they sit at
    // y 24, 90, 156 and 222, so the first entry of the table is the lowest.
    for (int i = 0; i < 4; ++i)
        makeSecondaryButton(home, links[i].name, links[i].label, anchor::BottomLeft,
                            {24.f, 24.f + 66.f * static_cast<float>(i)}, {210.f, 56.f}, {call(links[i].op)});

    // Bottom right: the publisher's other games.
    GameObject* strip = makeUiObject(home, "PromoStrip", anchor::BottomRight, {-24.f, 24.f}, {700.f, 150.f});
    makeLabel(strip, "PromoTitle", "MORE FROM QUORIN GAMES", anchor::TopLeft, {0.f, 0.f}, {700.f, 30.f},
              kSmallSize, colors::Muted, TextAlignment::MiddleLeft, true);
    // Tiles 132 wide at a step of 142 leave gaps of 10, and the fifth ends at 4 * 142 + 132 = 700,
    // exactly the strip's width. A sixth tile would need a wider strip or narrower tiles.
    for (int i = 0; i < 5; ++i) {
        Button* tile =
            makeSecondaryButton(strip, std::string("Promo") + kPromos[i].op, kPromos[i].title,
                                anchor::BottomLeft, {142.f * static_cast<float>(i), 0.f}, {132.f, 110.f},
                                {call(std::string("MenuManagerScript.") + kPromos[i].op)});
        // The caption is a child named after the button plus "Label". The tile is smaller than the
        // usual buttons and its title has two lines, hence the smaller font; if no such child is
        // found, the size is left as it was.
        if (Transform* label = tile->transform().find(std::string("Promo") + kPromos[i].op + "Label"))
            label->gameObject().getComponent<Text>()->fontSize = 18;
    }
    return home;
}

// One row of a settings tab: a caption at the left, its control to the right.
void settingRow(GameObject* tab, const std::string& name, const char* caption, float y) {
    makeLabel(tab, name + "Label", caption, anchor::TopLeft, {30.f, y}, {200.f, 44.f}, 26, palette::White,
              TextAlignment::MiddleLeft, true);
}

Slider* sensitivitySlider(GameObject* tab, const std::string& name, const char* caption, float y,
                          const char* op) {
    settingRow(tab, name, caption, y);
    // The offset of 15 centres the 14-high slider on the 44-high caption. At y -30 the caption
    // runs from -30 to -74 and the slider from -45 to -59, so both are centred on -52.
    Slider* slider = makeSlider(tab, name + "Slider", anchor::TopLeft, {240.f, y - 15.f}, {320.f, 14.f});
    // The limits come before the value, so that 1 is placed in the range the slider keeps. It
    // matches the "1.0x" written below, and setting it without notice leaves the stored setting
    // alone while the scene is being built.
    slider->setMinValue(GameSettings::kMinSensitivity);
    slider->setMaxValue(GameSettings::kMaxSensitivity);
    slider->setValueWithoutNotify(1.f);
    ButtonBinding b;
    // Only the target is filled in, with no fixed argument as the choice buttons have, since the
    // value to pass changes with the slider.
    b.target = op;
    slider->onValueChanged.push_back(std::move(b));
    // wireSettingsPanel finds this label and the slider by these name endings, so a rename has to
    // be made in both places.
    makeLabel(tab, name + "Value", "1.0x", anchor::TopLeft, {580.f, y}, {80.f, 44.f}, 24, palette::Accent,
              TextAlignment::MiddleRight, true);
    return slider;
}

// A row of choices, each calling `op` with its value.
void choiceRow(GameObject* tab, const std::string& name, const char* caption, float y, const char* op,
               std::initializer_list<std::pair<const char*, int>> choices) {
    settingRow(tab, name, caption, y);
    float x = 240.f;
    // The button's name ends in its value, not its position: "NO CAP" with value 0 becomes
    // "FrameRate0". Values within a row must therefore differ, and wireSettingsPanel relies on the
    // resulting names. Three choices take x 240, 380 and 520 and end at 650, inside the 680-wide
    // tab.
    for (const auto& [label, value] : choices) {
        // The button is 8 higher than the caption, so raising it by 4 puts both on the same centre
        // line.
        makeSecondaryButton(tab, name + std::to_string(value), label, anchor::TopLeft, {x, y + 4.f},
                            {130.f, 52.f}, {call(op, value)});
        x += 140.f;
    }
}

void toggleRow(GameObject* tab, const std::string& name, const char* caption, float y, const char* op) {
    settingRow(tab, name, caption, y);
    // The "OFF" is a starting caption; wireSettingsPanel hands the button's label to SettingsPanel
    // so that it can be rewritten. The operation takes no value, so the current state has to be
    // kept by its receiver.
    makeSecondaryButton(tab, name + "Toggle", "OFF", anchor::TopLeft, {240.f, y + 4.f}, {130.f, 52.f},
                        {call(op)});
}

GameObject* buildControlsTab(GameObject* box) {
    GameObject* tab =
        makeUiObject(box, "SettingsControls", anchor::BottomCenter, {0.f, 20.f}, {680.f, 300.f});
    sensitivitySlider(tab, "LookSensitivity", "LOOK SPEED", -30.f, "GameSettings.SetLookSensitivity");
    sensitivitySlider(tab, "ZoomSensitivity", "ZOOMED SPEED", -120.f, "GameSettings.SetZoomSensitivity");
    toggleRow(tab, "InvertLook", "INVERT LOOK", -210.f, "GameSettings.ToggleInvertLook");
    return tab;
}

GameObject* buildGraphicsTab(GameObject* box) {
    GameObject* tab =
        makeUiObject(box, "SettingsGraphics", anchor::BottomCenter, {0.f, 20.f}, {680.f, 300.f});
    choiceRow(tab, "Quality", "QUALITY", -30.f, "GameSettings.SetGraphicsQuality",
              {{"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}});
    // The number passed is the cap itself in frames per second, with 0 standing for no cap,
    // whereas the quality row passes the values 0 to 2.
    choiceRow(tab, "FrameRate", "FRAME RATE", -120.f, "GameSettings.SetFrameRateCap",
              {{"30", 30}, {"60", 60}, {"NO CAP", 0}});
    toggleRow(tab, "ShowFps", "SHOW FPS", -210.f, "GameSettings.ToggleShowFps");
    return tab;
}

// Joins the panel to widgets made by buildControlsTab and buildGraphicsTab, so it has to run after
// both. The lookups are used without a null test: each name listed here must exist and carry the
// component asked for.
void wireSettingsPanel(SettingsPanel& panel) {
    // The tabs' widgets by their (scene-unique) names.
    auto part = [](const char* name) { return Engine::current().findAny(name); };
    auto text = [&](const char* name) { return part(name)->getComponent<Text>(); };
    auto image = [&](const char* name) { return part(name)->getComponent<Image>(); };
    panel.lookSlider = part("LookSensitivitySlider")->getComponent<Slider>();
    panel.zoomSlider = part("ZoomSensitivitySlider")->getComponent<Slider>();
    panel.lookValue = text("LookSensitivityValue");
    panel.zoomValue = text("ZoomSensitivityValue");
    panel.invertText = text("InvertLookToggleLabel");
    panel.fpsText = text("ShowFpsToggleLabel");
    // The order is that of the row, so for quality the list index equals the value passed by the
    // button.
    for (const char* n : {"Quality0", "Quality1", "Quality2"}) panel.qualityButtons.emplace_back(image(n));
    // Here index and value differ: the entries stand for 30, 60 and no cap, so the uncapped button
    // is at index 2 although its value is 0.
    for (const char* n : {"FrameRate30", "FrameRate60", "FrameRate0"})
        panel.capButtons.emplace_back(image(n));
    panel.selectedColor = palette::Accent;
    panel.normalColor = colors::Secondary;
}

// The two audio sliders are returned through the reference parameters because assembleMainMenu
// passes them on to the sound manager, which it adds last.
GameObject* buildSettings(GameObject* canvas, Slider*& music, Slider*& sound) {
    GameObject* settings = makeScreen(canvas, "SettingsPanel", true);
    makeTitle(settings, "SettingsTitle", "SETTINGS");
    GameObject* box =
        makePanel(settings, "SettingsBox", anchor::Center, {0.f, -20.f}, {720.f, 420.f}, colors::Card);

    auto* tabs = box->addComponent<TabularView>();
    const char* tabNames[] = {"AUDIO", "CONTROLS", "GRAPHICS", "ABOUT"};
    for (int k = 0; k < 4; ++k) {
        // Four tabs, 160 wide at a step of 170, are centred on the box at x -255, -85, 85 and 255.
        // The button passes its index k, so the tab lists and the panel list below have to keep
        // the same order.
        Button* tab = makeSecondaryButton(box, std::string("SettingsTab") + tabNames[k], tabNames[k],
                                          anchor::TopCenter, {-255.f + 170.f * static_cast<float>(k), -20.f},
                                          {160.f, 60.f}, {call("TabularView.ChangeTab", k)});
        tabs->OfferButtons.emplace_back(tab);
        tabs->NormalSprite.emplace_back("button");
        tabs->SelectedSprite.emplace_back("pill");
    }

    GameObject* audio = makeUiObject(box, "SettingsAudio", anchor::BottomCenter, {0.f, 20.f}, {680.f, 300.f});
    makeLabel(audio, "MusicLabel", "MUSIC", anchor::TopLeft, {30.f, -40.f}, {160.f, 44.f}, 28, palette::White,
              TextAlignment::MiddleLeft, true);
    music = makeSlider(audio, "MusicSlider", anchor::TopLeft, {200.f, -56.f}, {440.f, 14.f});
    makeLabel(audio, "SoundLabel", "SOUND", anchor::TopLeft, {30.f, -150.f}, {160.f, 44.f}, 28,
              palette::White, TextAlignment::MiddleLeft, true);
    sound = makeSlider(audio, "SoundSlider", anchor::TopLeft, {200.f, -166.f}, {440.f, 14.f});

    GameObject* about = makeUiObject(box, "SettingsAbout", anchor::BottomCenter, {0.f, 20.f}, {680.f, 300.f});
    makeLabel(about, "AboutText", "VANTORAX  v1.0\nA Quorin Games production.\nThanks for playing!",
              anchor::TopCenter, {0.f, -20.f}, {640.f, 110.f}, kBodySize, colors::Muted);
    makeSecondaryButton(about, "AboutPrivacyButton", "PRIVACY POLICY", anchor::BottomCenter, {-170.f, 30.f},
                        {300.f, 64.f}, {call("MenuManagerScript.Readpolicy")});
    makeSecondaryButton(about, "AboutRateButton", "RATE US", anchor::BottomCenter, {170.f, 30.f},
                        {300.f, 64.f}, {call("MenuManagerScript.RateUs")});
    GameObject* controls = buildControlsTab(box);
    GameObject* graphics = buildGraphicsTab(box);
    // This order must match tabNames: AUDIO is 0, CONTROLS 1, GRAPHICS 2 and ABOUT 3. The creation
    // order above is different, since the about page is built before controls and graphics, so the
    // list is filled here in one place.
    tabs->Panels.emplace_back(audio);
    tabs->Panels.emplace_back(controls);
    tabs->Panels.emplace_back(graphics);
    tabs->Panels.emplace_back(about);
    auto* panel = box->addComponent<SettingsPanel>();
    // Needs the controls and graphics widgets to exist already, which is why it follows the
    // building of the tabs.
    wireSettingsPanel(*panel);
    // The pages share the same spot in the box, so three are hidden and audio, tab 0, stays as the
    // first one shown.
    controls->setActive(false);
    graphics->setActive(false);
    about->setActive(false);

    makeSecondaryButton(settings, "SettingsBackButton", "BACK", anchor::BottomLeft, {24.f, 24.f},
                        {200.f, 70.f}, {call("MenuManagerScript.BackSetting")});
    settings->setActive(false);
    return settings;
}

// makeDialog gives back two objects: the dialog as a whole, which is shown and hidden as a panel,
// and through the last argument the inner box, which holds the content.
GameObject* buildQuit(GameObject* canvas) {
    GameObject* box = nullptr;
    GameObject* quit = makeDialog(canvas, "QuitPanel", {640.f, 440.f}, &box);
    makeLabel(box, "QuitTitle", "QUIT GAME?", anchor::TopCenter, {0.f, -24.f}, {600.f, 56.f}, 44,
              palette::White, TextAlignment::MiddleCenter, true);
    makeLabel(box, "QuitText", "Before you go, try one of our other games:", anchor::TopCenter, {0.f, -84.f},
              {600.f, 32.f}, kSmallSize, colors::Muted);

    // The promotion slot: one of the publisher's games at a time, changing every 2 s.
    GameObject* slot = makeUiObject(box, "QuitPromotion", anchor::TopCenter, {0.f, -126.f}, {420.f, 120.f});
    auto* promotion = slot->addComponent<PromotionAdCalling>();
    for (int i = 0; i < 5; ++i) {
        // The titles are broken over two lines for the small home tiles. This button is 420 wide,
        // so the break becomes a space: "COMMANDO\nSTRIKE" reads "COMMANDO STRIKE".
        std::string title = kPromos[i].title;
        for (char& c : title)
            if (c == '\n') c = ' ';
        Button* b = makePrimaryButton(
            slot, std::string("QuitPromo") + kPromos[i].op, title, anchor::Center, {0.f, 0.f}, {420.f, 110.f},
            {call(std::string("PromotionAdCalling.") + kPromos[i].op)}, colors::Secondary);
        if (Transform* label = b->transform().find(std::string("QuitPromo") + kPromos[i].op + "Label")) {
            auto* text = label->gameObject().getComponent<Text>();
            text->color = palette::White;
            text->fontSize = 30;
        }
        // The five buttons lie on top of one another in the slot, so just the first starts active.
        // The list given to the component keeps the order of kPromos, which makes the visible one
        // its index 0.
        b->gameObject().setActive(i == 0);
        promotion->PromotionlButtons.emplace_back(&b->gameObject());
    }

    makePrimaryButton(box, "QuitYesButton", "YES", anchor::BottomCenter, {-150.f, 32.f}, {260.f, 76.f},
                      {call("MenuManagerScript.Quit")}, palette::Bad);
    makeSecondaryButton(box, "QuitNoButton", "NO", anchor::BottomCenter, {150.f, 32.f}, {260.f, 76.f},
                        {call("MenuManagerScript.QuitNo")});
    quit->setActive(false);
    return quit;
}

GameObject* addModeCard(GameObject* panel, const MissionMode& mode, float x, Ref<GameObject>& marker) {
    const std::string id = "Mode" + std::to_string(mode.number);
    // The button's own caption is empty because the title and the blurb are separate labels added
    // below. The binding carries the mode's number, not its position in kModes.
    Button* card = makeSecondaryButton(panel, id + "Card", "", anchor::Center, {x, 10.f}, {440.f, 320.f},
                                       {call("MenuManagerScript.ModeButtons", mode.number)});
    GameObject* g = &card->gameObject();
    Image* art = makeImage(g, id + "Art", anchor::TopCenter, {0.f, -24.f}, {300.f, 150.f},
                           {1.f, 1.f, 1.f, 0.9f}, std::string(mode.cardArt));
    art->raycastTarget = false;
    art->preserveAspect = true;
    makeLabel(g, id + "Title", std::string(mode.title), anchor::BottomCenter, {0.f, 78.f}, {400.f, 50.f}, 38,
              palette::White, TextAlignment::MiddleCenter, true);
    makeLabel(g, id + "Blurb", std::string(mode.blurb), anchor::BottomCenter, {0.f, 30.f}, {400.f, 40.f},
              kSmallSize, colors::Muted);

    // The check mark is a child of the frame, so switching the frame shows or hides both.
    GameObject* selected = makeFrame(g, id + "Selected", 6.f, palette::Accent);
    Image* check = makeImage(selected, id + "Check", anchor::TopRight, {-16.f, -16.f}, {56.f, 56.f},
                             palette::Accent, "check");
    check->raycastTarget = false;
    selected->setActive(false);
    // The parameter refers to the menu's own selector slot for this mode, so the assignment is
    // what lets the menu reach the frame later.
    marker = selected;
    return g;
}

// The cards are spread evenly around the centre: the offset is 480 times the index less half the
// last index. Two modes give x -240 and 240, which leaves 40 between cards 440 wide; a single mode
// would sit at 0. The index also picks the menu's selector slot, so that slot order follows
// kModes.
GameObject* buildModeSelection(GameObject* canvas, MenuManagerScript& menu) {
    GameObject* panel = makeScreen(canvas, "ModePanel", true);
    makeTitle(panel, "ModeTitle", "SELECT MODE");
    // The cards side by side, centred.
    for (std::size_t i = 0; i < kModes.size(); ++i)
        addModeCard(panel, kModes[i],
                    480.f * (static_cast<float>(i) - 0.5f * static_cast<float>(kModes.size() - 1)),
                    menu.selectorOf(i));
    makePrimaryButton(panel, "ModeContinueButton", "CONTINUE", anchor::BottomRight, {-24.f, 24.f},
                      {300.f, 86.f}, {call("MenuManagerScript.ModeSelectionFun")}, palette::Good);
    makeSecondaryButton(panel, "ModeBackButton", "BACK", anchor::BottomLeft, {24.f, 24.f}, {200.f, 70.f},
                        {call("MenuManagerScript.WeaponStore")});
    panel->setActive(false);
    return panel;
}

// Cash balance and the free-cash button, at the top right on every panel.
void buildTopBar(GameObject* canvas, MenuManagerScript& menu) {
    GameObject* bar =
        makePanel(canvas, "CashBar", anchor::TopRight, {-24.f, -14.f}, {330.f, 60.f}, palette::PanelDark);
    bar->getComponent<Image>()->sprite = "pill";
    Image* coin =
        makeImage(bar, "CashCoin", anchor::MiddleLeft, {12.f, 0.f}, {40.f, 40.f}, palette::White, "coin");
    coin->raycastTarget = false;
    // The "0" is a starting text; the menu keeps the label so that it can write the balance there.
    menu.totalCurrency = makeLabel(bar, "CashValue", "0", anchor::MiddleLeft, {62.f, 0.f}, {156.f, 48.f}, 30,
                                   palette::Accent, TextAlignment::MiddleLeft, true);
    makePrimaryButton(bar, "GetCashButton", "+5000", anchor::MiddleRight, {-8.f, 0.f}, {96.f, 46.f},
                      {call("MenuManagerScript.GetcashRV")}, palette::Good);
}

GameObject* buildNoCashNotice(GameObject* canvas) {
    GameObject* box = nullptr;
    GameObject* notice = makeDialog(canvas, "NotEnoughCash", {620.f, 340.f}, &box);
    // The toggle sits on the dialog as a whole, not on the inner box, so hiding it takes the box
    // along. Both buttons name this object through callOn, since PanelToggle belongs to a
    // particular object.
    notice->addComponent<PanelToggle>();
    Image* coin = makeImage(box, "NotEnoughCashCoin", anchor::TopCenter, {0.f, -22.f}, {64.f, 64.f},
                            palette::White, "coin");
    coin->raycastTarget = false;
    makeLabel(box, "NotEnoughCashTitle", "NOT ENOUGH CASH", anchor::TopCenter, {0.f, -94.f}, {580.f, 50.f},
              40, palette::White, TextAlignment::MiddleCenter, true);
    makeLabel(box, "NotEnoughCashText", "Complete missions or watch a short video to earn 5000$.",
              anchor::TopCenter, {0.f, -150.f}, {560.f, 60.f}, kBodySize, colors::Muted);
    // The two operations are listed in the order video first, then hide; the OK button has just
    // the second.
    makePrimaryButton(box, "NotEnoughCashVideoButton", "GET 5000$", anchor::BottomCenter, {-145.f, 28.f},
                      {260.f, 72.f}, {call("MenuManagerScript.Wvfmoney"), callOn("PanelToggle.Hide", notice)},
                      palette::Good);
    makeSecondaryButton(box, "NotEnoughCashCloseButton", "OK", anchor::BottomCenter, {145.f, 28.f},
                        {260.f, 72.f}, {callOn("PanelToggle.Hide", notice)});
    notice->setActive(false);
    return notice;
}

}  // namespace

// The menu and level components are created before the panels because the builders fill their
// lists and fields directly. Bindings, by contrast, hold operation names as text, so a button can
// name an operation of an object that is added later.
void assembleMainMenu(Engine& engine) {
    addGameSettings(engine);
    GameObject* controller = engine.createObject("MenuManager");
    auto* menu = controller->addComponent<MenuManagerScript>();
    auto* levels = engine.createObject("LevelSelection")->addComponent<LevelSelection>();
    std::vector<std::string> errors;
    const GunTable guns = loadGunTable(errors);
    // A faulty gun table is logged but does not stop the assembly; the stand and the store are
    // built from whatever was loaded.
    for (const std::string& e : errors) log::error(e);
    mainmenu::buildGunStand(*menu, guns);

    GameObject* canvas = makeCanvas("MenuCanvas");
    // Both are filled by buildSettings inside the list below. A braced list is evaluated from left
    // to right, so the panels are built in the order written, and the sliders are set by the time
    // the list is complete.
    Slider* music = nullptr;
    Slider* sound = nullptr;
    // Panels in index order.
    GameObject* panels[] = {
        buildHome(canvas),
        buildSettings(canvas, music, sound),
        mainmenu::buildLevelsPanel(canvas, kMode1, *levels),
        mainmenu::buildStorePanel(canvas, *menu, guns),
        buildQuit(canvas),
        buildModeSelection(canvas, *menu),
        mainmenu::buildLevelsPanel(canvas, kMode2, *levels),
    };
    // The position in the list becomes the panel's index: 0 home, 1 settings, 2 first level list,
    // 3 store, 4 quit, 5 mode selection, 6 second level list. Inserting a panel in the middle
    // would shift the later ones.
    for (GameObject* p : panels) menu->uiPanel.emplace_back(p);
    // Added to the same canvas after the panels, so that it lies over whichever one is showing.
    buildTopBar(canvas, *menu);

    // The notice and the loading screen get a canvas of their own and are kept out of uiPanel;
    // they are reached through the two fields set below.
    GameObject* overlay = makeCanvas("MenuOverlayCanvas", 10);
    menu->NosufficentCoin = buildNoCashNotice(overlay);
    levels->Loading = mainmenu::buildLevelLoading(overlay);

    // Comes after the settings panel because it takes the two sliders that panel created.
    addSoundManager(engine, {music, sound, true});
}

}  // namespace vx::scenes
