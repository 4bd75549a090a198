// The main menu's level lists (panels 2 and 6): a scrolling strip of 30 level
// cards per mode, each with its lock, video badge, highlight and unlock
// marker, the chosen level's briefing and the start button; and the loading
// screen shown while a level starts.

#include <cassert>
#include <cstdio>
#include <string>

#include "menus/CurrentLevelOnDisplay.h"
#include "menus/LevelSelection.h"
#include "menus/LoadingProgressBar.h"
#include "menus/UITextTypeWriter.h"
#include "mission/MissionMode.h"
#include "mission/SavedKeys.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/UIRect.h"
#include "scenes/LevelContent.h"
#include "scenes/MainMenuParts.h"
#include "scenes/MenuWidgets.h"

namespace vx::scenes::mainmenu {
namespace {

using namespace menu;

// The step of 200 leaves a gap of 24 between cards 176 wide, equal to the padding at the strip's
// ends. The step has to stay larger than the card width or neighbouring cards overlap.
constexpr float kCardWidth = 176.f, kCardHeight = 196.f, kCardStep = 200.f, kStripPadding = 24.f;

// Pads to at least two digits: 7 gives "07", while 120 stays "120". The result goes into object
// names and the seconds of a clock.
std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string clockText(float seconds) {
    // Adding 0.5 before the cast rounds to the nearest second, and this happens before the split
    // so that minutes and seconds agree: 119.6 becomes 120 and reads "2:00". Zero and negative
    // times read "0:00".
    const int s = seconds > 0.f ? static_cast<int>(seconds + 0.5f) : 0;
    return std::to_string(s / 60) + ":" + twoDigits(s % 60);
}

std::string targetText(const LevelContent& c) {
    // Waves win over helicopter hits, and those over the kill target, so a level that sets several
    // shows one goal. The presence of the block decides, so an empty wave list still reads "WAVES
    // 0".
    if (c.waves) return "WAVES " + std::to_string(c.waves->list.size());
    if (c.heliTarget > 0) return "HELI HITS " + std::to_string(c.heliTarget);
    return "TARGETS " + std::to_string(c.killTarget);
}

// One level card. Children in this order: lock, badge, highlight (the
// operations rely on it), then the number and the unlock marker on top.
GameObject* addLevelCard(GameObject* content, const std::string& prefix, int level, GameObject*& marker) {
    const std::string id = prefix + twoDigits(level);
    // Measured from the strip's left edge, level 1 starts at x 24 and level 2 at 224.
    Image* card = makeImage(content, id, anchor::MiddleLeft,
                            {kStripPadding + kCardStep * static_cast<float>(level - 1), 0.f},
                            {kCardWidth, kCardHeight}, colors::Card, "rounded");
    GameObject* g = &card->gameObject();
    auto* button = g->addComponent<Button>();
    // The binding carries the 1-based level, whereas the card sits at index level - 1 in the
    // buttons list.
    bind(*button, call("LevelSelection.LevelSelected", level));

    // The lock takes taps of a locked card (a click, nothing else).
    GameObject* lock = makeStretched(g, id + "Lock");
    lock->addComponent<Image>()->color = colors::LockShade;
    bind(*lock->addComponent<Button>(), call("SoundManager.ButtonClickSound"));
    Image* lockIcon = makeImage(lock, id + "LockIcon", anchor::BottomCenter, {0.f, 16.f}, {54.f, 54.f},
                                palette::White, "lock");
    // Lets taps on the icon reach the lock's own button behind it.
    lockIcon->raycastTarget = false;

    Image* badge =
        makeImage(g, id + "Badge", anchor::TopRight, {-8.f, -8.f}, {44.f, 44.f}, palette::Accent, "play");
    badge->raycastTarget = false;
    badge->gameObject().setActive(false);

    GameObject* highlight = makeFrame(g, id + "Highlight", 5.f, palette::Accent);
    highlight->setActive(false);

    makeLabel(g, id + "Caption", "LEVEL", anchor::TopCenter, {0.f, -18.f}, {kCardWidth, 28.f}, kSmallSize,
              colors::Muted, TextAlignment::MiddleCenter, true);
    makeLabel(g, id + "Number", twoDigits(level), anchor::Center, {0.f, 20.f}, {kCardWidth, 56.f}, 56,
              palette::White, TextAlignment::MiddleCenter, true);

    // Watching a video opens this level: the marker covers the card while it is
    // offered; the card's video badge is its one play icon.
    marker = makeStretched(g, id + "Unlock");
    marker->addComponent<Image>()->color = {0.04f, 0.1f, 0.06f, 0.45f};
    bind(*marker->addComponent<Button>(), call("LevelSelection.LevelUnlockRV"));
    makeLabel(marker, id + "UnlockText", "WATCH AD TO UNLOCK", anchor::BottomCenter, {0.f, 8.f},
              {kCardWidth - 12.f, 28.f}, 16, palette::White, TextAlignment::MiddleCenter, true);
    marker->setActive(false);
    return g;
}

GameObject* addBriefing(GameObject* box, const std::string& prefix, int level, const LevelContent& c) {
    const std::string id = prefix + "Briefing" + twoDigits(level);
    GameObject* d = makeStretched(box, id);
    makeLabel(d, id + "Title", "LEVEL " + std::to_string(level), anchor::TopLeft, {24.f, -12.f},
              {300.f, 40.f}, kHeadingSize, palette::Accent, TextAlignment::MiddleLeft, true);
    makeLabel(
        d, id + "Info",
        targetText(c) + "     TIME " + clockText(c.clock) + "     REWARD " + std::to_string(c.reward) + "$",
        anchor::TopRight, {-24.f, -12.f}, {540.f, 40.f}, kSmallSize, colors::Muted,
        TextAlignment::MiddleRight, true);
    Text* story = makeLabel(d, id + "Text", "", anchor::TopLeft, {24.f, -60.f}, {852.f, 80.f}, kBodySize,
                            palette::White, TextAlignment::UpperLeft);
    // The label is created empty because the description goes to the typewriter component, not to
    // the label.
    story->gameObject().addComponent<UITextTypeWriter>()->story = c.description;
    // The briefings of a mode are stretched over the same box, so they start hidden and would
    // overlap if several were shown.
    d->setActive(false);
    return d;
}

}  // namespace

// Fills the button, marker and description lists in step, so index level - 1 means the same level
// in all three. The mode number in the prefix keeps the object names of the two level panels
// apart.
GameObject* buildLevelsPanel(GameObject* canvas, const MissionMode& mode, LevelSelection& levels) {
    const std::string number = std::to_string(mode.number);
    const std::string prefix = "M" + number + "Level";
    std::vector<std::string> errors;
    const ModeContent content = loadModeContent(mode.contentFile, errors);
    for (const std::string& e : errors) log::error(e);

    GameObject* panel = makeScreen(canvas, "LevelsMode" + number + "Panel", true);
    makeTitle(panel, prefix + "Title", std::string(mode.title) + "  -  SELECT LEVEL");

    // The strip spans the screen's width; cards beyond the edges are off screen.
    GameObject* viewport = makeStretched(panel, prefix + "Viewport");
    {
        UIRect* r = viewport->getComponent<UIRect>();
        r->anchorMin = {0.f, 0.5f};
        r->anchorMax = {1.f, 0.5f};
        r->sizeDelta = {0.f, kCardHeight + 16.f};
        r->anchoredPosition = {0.f, 112.f};
    }
    // One step per card counts a gap after the last card too, so that gap is taken off again. With
    // 30 levels this is 48 + 6000 - 24 = 6024: the last card starts at 5824, ends at 6000 and
    // keeps 24 of padding.
    const float stripWidth = kStripPadding * 2.f + kCardStep * keys::kLevelCount - (kCardStep - kCardWidth);
    GameObject* strip = makeUiObject(viewport, prefix + "Strip", anchor::MiddleLeft, {0.f, 0.f},
                                     {stripWidth, kCardHeight + 16.f});

    LevelSelection::ModeLists lists{};
    // The lookup stands outside the assert so that it still runs when NDEBUG removes the assert.
    // It yields pointers to the component's own lists, which the loops below append to.
    const bool known = levels.listsOf(mode.number, lists);
    assert(known && "every mode has its level lists");
    (void)known;
    auto& buttons = *lists.buttons;
    auto& markers = *lists.markers;
    auto& descriptions = *lists.descriptions;
    for (int level = 1; level <= keys::kLevelCount; ++level) {
        GameObject* marker = nullptr;
        buttons.emplace_back(addLevelCard(strip, prefix, level, marker));
        markers.emplace_back(marker);
    }

    Image* track = makeImage(panel, prefix + "ScrollBar", anchor::Center, {0.f, -18.f}, {1000.f, 14.f},
                             colors::Track, "pill");
    auto* bar = track->gameObject().addComponent<Scrollbar>();
    bar->direction = SlideDirection::LeftToRight;
    bar->content = strip->getComponent<UIRect>();
    // The handle's share of the track is 1280 over the strip's width, about 0.21 for a strip of
    // 6024, so it shrinks as levels are added.
    bar->setSize(1280.f / stripWidth);
    Image* handle = makeStretched(&track->gameObject(), prefix + "ScrollHandle")->addComponent<Image>();
    handle->color = palette::Accent;
    handle->sprite = "pill";
    // Presses on the handle go through to the track, which carries the Scrollbar.
    handle->raycastTarget = false;
    bar->handleRect = handle->gameObject().getComponent<UIRect>();
    track->gameObject().addComponent<CurrentLevelOnDisplay>();

    GameObject* box =
        makePanel(panel, prefix + "BriefingBox", anchor::Center, {0.f, -128.f}, {900.f, 150.f}, colors::Card);
    // The content has one entry for each of its kContentLevels levels, so kLevelCount must not
    // exceed that number or this index runs past the end.
    for (int level = 1; level <= keys::kLevelCount; ++level)
        descriptions.emplace_back(
            addBriefing(box, prefix, level, content.levels[static_cast<std::size_t>(level - 1)]));

    // The start button passes no level; the choice has to be held by LevelSelection from the
    // earlier card tap.
    makePrimaryButton(panel, prefix + "StartButton", "START", anchor::BottomRight, {-24.f, 24.f},
                      {300.f, 86.f}, {call("LevelSelection.LevelStartNow")}, palette::Good);
    makeSecondaryButton(panel, prefix + "BackButton", "BACK", anchor::BottomLeft, {24.f, 24.f}, {200.f, 70.f},
                        {call("MenuManagerScript.ModeSelection")});
    panel->setActive(false);
    return panel;
}

GameObject* buildLevelLoading(GameObject* canvas) {
    GameObject* screen = makeScreen(canvas, "LevelLoading", true);
    Image* reticle = makeImage(screen, "LevelLoadingReticle", anchor::Center, {0.f, 40.f}, {300.f, 300.f},
                               {1.f, 1.f, 1.f, 0.1f}, "reticle");
    reticle->raycastTarget = false;
    makeLabel(screen, "LevelLoadingTitle", "LOADING MISSION", anchor::Center, {0.f, 40.f}, {900.f, 70.f}, 56,
              palette::White, TextAlignment::MiddleCenter, true);
    makeLabel(screen, "LevelLoadingTip", "Tip: aim for the head. Headshots are counted on the HUD.",
              anchor::BottomCenter, {0.f, 130.f}, {1000.f, 36.f}, kBodySize, colors::Muted);
    Image* fill = makeStatBar(screen, "LevelLoadingBar", anchor::BottomCenter, {0.f, 90.f}, {620.f, 18.f});
    auto* progress = screen->addComponent<LoadingProgressBar>();
    // The component sits on the screen object itself, so it is switched on and off together with
    // the screen, and it gets its fill image and a length of 4 seconds before the screen is
    // hidden.
    progress->bar = fill;
    progress->seconds = 4.f;
    screen->setActive(false);
    return screen;
}

}  // namespace vx::scenes::mainmenu
