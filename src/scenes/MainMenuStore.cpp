// The main menu's gun store: the 3D stand with the six guns on a turntable and
// panel 3 with the gun list, the description, the stat bars, the price and the
// buy / select buttons.

#include <string>

#include "menus/GunTurntable.h"
#include "menus/MenuManagerScript.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Render.h"
#include "platform/engine/UIRect.h"
#include "scenes/GunContent.h"
#include "scenes/GunModel.h"
#include "scenes/MainMenuParts.h"
#include "scenes/MenuWidgets.h"

namespace vx::scenes::mainmenu {
namespace {

using namespace menu;

constexpr glm::vec4 kStandMetal{0.18f, 0.2f, 0.24f, 1.f};

GameObject* addGunButton(GameObject* list, int i, const GunContent& gun, MenuManagerScript& menu) {
    const std::string n = std::to_string(i);
    Button* button = makeSecondaryButton(list, "GunButton" + n, "", anchor::TopCenter,
                                         {0.f, -70.f - 74.f * static_cast<float>(i)}, {232.f, 66.f},
                                         {call("MenuManagerScript.GunSelect", i)});
    GameObject* b = &button->gameObject();
    Image* icon =
        makeImage(b, "GunIcon" + n, anchor::MiddleLeft, {10.f, 0.f}, {84.f, 42.f}, palette::White, gun.icon);
    icon->raycastTarget = false;
    icon->preserveAspect = true;
    makeLabel(b, "GunName" + n, gun.name, anchor::MiddleLeft, {102.f, 0.f}, {124.f, 40.f}, 18, palette::White,
              TextAlignment::MiddleLeft, true);

    GameObject* marker = makeStretched(b, "GunActiveImage" + n);
    Image* strip =
        makeImage(marker, "GunActiveStrip" + n, anchor::MiddleLeft, {0.f, 0.f}, {6.f, 66.f}, palette::Accent);
    strip->raycastTarget = false;
    makeFrame(marker, "GunActiveFrame" + n, 3.f, palette::Accent);
    marker->setActive(false);
    menu.GunActiveImage.emplace_back(marker);
    return b;
}

GameObject* addDescription(GameObject* panel, int i, const GunContent& gun) {
    GameObject* block = makeUiObject(panel, "GunDescription" + std::to_string(i), anchor::TopCenter,
                                     {0.f, -14.f}, {372.f, 112.f});
    makeLabel(block, "GunTitle" + std::to_string(i), gun.name, anchor::TopCenter, {0.f, 0.f}, {372.f, 42.f},
              kHeadingSize, palette::Accent, TextAlignment::MiddleCenter, true);
    makeLabel(block, "GunBlurb" + std::to_string(i), gun.description, anchor::TopCenter, {0.f, -46.f},
              {360.f, 62.f}, kSmallSize, colors::Muted, TextAlignment::UpperCenter);
    block->setActive(false);
    return block;
}

// One stat row: name on the left, the bar, the number on the right.
Image* addStatRow(GameObject* panel, const char* id, const char* label, int row, Ref<Text>& number) {
    const float y = -150.f - 50.f * static_cast<float>(row);
    makeLabel(panel, std::string("Stat") + id + "Label", label, anchor::TopLeft, {18.f, y}, {130.f, 36.f},
              kSmallSize, colors::Muted, TextAlignment::MiddleLeft, true);
    Image* bar = makeStatBar(panel, std::string("Stat") + id + "Bar", anchor::TopLeft, {150.f, y - 10.f},
                             {170.f, 16.f});
    number = makeLabel(panel, std::string("Stat") + id + "Value", "0", anchor::TopRight, {-16.f, y},
                       {64.f, 36.f}, 22, palette::White, TextAlignment::MiddleRight, true);
    return bar;
}

}  // namespace

// The studio behind the side panels is dark and even, so they are opaque in
// the colour the dark translucent panel shows over it: the 3D view is not
// shaded under a third of the screen.
constexpr glm::vec4 kSidePanel{13.f / 255.f, 19.f / 255.f, 27.f / 255.f, 1.f};

void buildGunStand(MenuManagerScript& menu, const GunTable& guns) {
    Engine& engine = Engine::current();
    GameObject* camera = engine.createObject("MenuCamera");
    camera->tag = "MainCamera";
    camera->transform().setPosition({0.2f, 1.45f, -1.5f});
    camera->transform().lookAt({0.2f, 0.98f, 0.f});
    auto* cam = camera->addComponent<Camera>();
    cam->fieldOfView = 60.f;
    cam->clearColor = colors::Background;

    GameObject* sun = engine.createObject("MenuSun");
    sun->transform().setRotation(math::eulerToQuat({50.f, -30.f, 0.f}));
    auto* sunLight = sun->addComponent<Light>();
    sunLight->lightType = LightType::Directional;
    sunLight->intensity = 0.8f;
    sunLight->shadows = true;

    GameObject* stand = engine.createObject("GunManager");
    // A dark studio: floor and back wall around the stand.
    GameObject* floor = makeBox(stand, "StandFloor", {0.f, -0.05f, 0.f}, {14.f, 0.1f, 14.f}, "box",
                                {0.07f, 0.09f, 0.12f, 1.f}, false);
    GameObject* backdrop = makeBox(stand, "StandBackdrop", {0.f, 3.f, 3.5f}, {14.f, 6.f, 0.2f}, "box",
                                   {0.09f, 0.12f, 0.17f, 1.f}, false);
    // The sun throws the stand's shadow less than 2 m over the floor, well short
    // of the backdrop, and neither of them shades anything in view: half the
    // view spared the shadow lookup, the shadow map spared the two largest boxes.
    floor->getComponent<Renderer>()->castShadows = false;
    backdrop->getComponent<Renderer>()->castShadows = false;
    backdrop->getComponent<Renderer>()->receiveShadows = false;
    GameObject* base =
        makeBox(stand, "StandBase", {0.f, 0.35f, 0.f}, {0.8f, 0.7f, 0.8f}, "cylinder", kStandMetal, false);
    // Only the turntable and its gun move: the rest of the studio can be kept as drawn.
    for (GameObject* still : {floor, backdrop, base}) still->getComponent<Renderer>()->isStatic = true;
    GameObject* spot = makeMarker(stand, "StandSpot", {0.f, 3.2f, -0.6f});
    spot->transform().lookAt({0.f, 0.9f, 0.f});
    auto* spotLight = spot->addComponent<Light>();
    spotLight->lightType = LightType::Spot;
    spotLight->spotAngle = 45.f;
    spotLight->range = 8.f;
    spotLight->intensity = 2.2f;
    spotLight->color = {1.f, 0.92f, 0.78f, 1.f};
    spotLight->shadows = true;

    GameObject* turntable = makeMarker(stand, "Turntable", {0.f, 0.72f, 0.f});
    turntable->addComponent<GunTurntable>();
    makeBox(turntable, "TurntableTop", {0.f, 0.75f, 0.f}, {1.f, 0.05f, 1.f}, "cylinder",
            {0.3f, 0.33f, 0.38f, 1.f}, false);
    makeBox(turntable, "TurntableRim", {0.f, 0.72f, 0.f}, {1.04f, 0.03f, 1.04f}, "cylinder", palette::Accent,
            false);
    for (int i = 0; i < MenuManagerScript::kGunCount; ++i) {
        GameObject* gun = makeMarker(turntable, "gun_" + std::to_string(i), {0.f, 0.93f, 0.f}, 90.f);
        applyGunLook(*gun, guns.store[static_cast<std::size_t>(i)]);
        gun->setActive(false);
        menu.DisplayGuns.emplace_back(gun);
    }
    stand->setActive(false);
    menu.GunManager = stand;
}

GameObject* buildStorePanel(GameObject* canvas, MenuManagerScript& menu, const GunTable& guns) {
    GameObject* store = makeScreen(canvas, "StorePanel", false);
    makeLabel(store, "StoreTitle", "GUN STORE", anchor::TopLeft, {24.f, -20.f}, {300.f, 56.f}, 40,
              palette::White, TextAlignment::MiddleLeft, true);

    // Left: the six guns.
    GameObject* list =
        makePanel(store, "GunList", anchor::MiddleLeft, {24.f, 10.f}, {256.f, 520.f}, kSidePanel);
    makeLabel(list, "GunListTitle", "RIFLES", anchor::TopCenter, {0.f, -14.f}, {232.f, 40.f}, 26,
              colors::Muted, TextAlignment::MiddleCenter, true);
    for (int i = 0; i < MenuManagerScript::kGunCount; ++i)
        addGunButton(list, i, guns.store[static_cast<std::size_t>(i)], menu);

    // Centre: the stand shows through; the lock sits above the gun while it is locked.
    GameObject* lock = makeUiObject(store, "GunLock", anchor::Center, {-70.f, 175.f}, {200.f, 130.f});
    Image* lockIcon =
        makeImage(lock, "GunLockIcon", anchor::TopCenter, {0.f, 0.f}, {84.f, 84.f}, palette::White, "lock");
    lockIcon->raycastTarget = false;
    makeLabel(lock, "GunLockText", "LOCKED", anchor::BottomCenter, {0.f, 0.f}, {200.f, 40.f}, 26,
              palette::White, TextAlignment::MiddleCenter, true);
    lock->setActive(false);
    menu.Lockimg = lock;
    makePrimaryButton(store, "FreeCashButton", "FREE 5000$", anchor::BottomCenter, {-70.f, 24.f},
                      {300.f, 70.f}, {call("MenuManagerScript.Wvfmoney")}, palette::Good);

    // Right: description, stats, price, buy / select.
    GameObject* info =
        makePanel(store, "GunInfo", anchor::MiddleRight, {-24.f, 10.f}, {404.f, 520.f}, kSidePanel);
    for (int i = 0; i < MenuManagerScript::kGunCount; ++i)
        menu.GunsDescription.emplace_back(addDescription(info, i, guns.store[static_cast<std::size_t>(i)]));
    // Prices and the stat rows come from the same table the weapons are tuned from.
    menu.GunPrice.clear();
    menu.StoreGuns.clear();
    for (const GunContent& g : guns.store) {
        menu.GunPrice.push_back(g.price);
        menu.StoreGuns.push_back({g.name, g.damage, g.range, g.fireRate, g.magazine, g.reserve});
    }
    menu.GunDamgeValue = addStatRow(info, "Damage", "DAMAGE", 0, menu.DamageTxt);
    menu.GunRangeValue = addStatRow(info, "Range", "RANGE", 1, menu.RangTxt);
    menu.GunForceValue = addStatRow(info, "Rounds", "ROUNDS", 2, menu.StabilityTxt);
    menu.GunFireRate = addStatRow(info, "FireRate", "FIRE RATE", 3, menu.FireRate);

    GameObject* price = makeUiObject(info, "GunPriceRow", anchor::TopCenter, {0.f, -356.f}, {372.f, 48.f});
    makeLabel(price, "GunPriceLabel", "PRICE", anchor::MiddleLeft, {6.f, 0.f}, {120.f, 44.f}, kSmallSize,
              colors::Muted, TextAlignment::MiddleLeft, true);
    Image* coin = makeImage(price, "GunPriceCoin", anchor::MiddleRight, {-170.f, 0.f}, {36.f, 36.f},
                            palette::White, "coin");
    coin->raycastTarget = false;
    menu.GunPriceText = makeLabel(price, "GunPriceValue", "0", anchor::MiddleRight, {-6.f, 0.f},
                                  {160.f, 44.f}, 32, palette::Accent, TextAlignment::MiddleRight, true);

    Button* buy = makePrimaryButton(info, "BuyButton", "BUY", anchor::BottomCenter, {0.f, 18.f},
                                    {360.f, 78.f}, {call("MenuManagerScript.GunPurchase")}, palette::Good);
    buy->gameObject().setActive(false);
    menu.Buy = &buy->gameObject();
    Button* select = makePrimaryButton(info, "SelectButton", "SELECT", anchor::BottomCenter, {0.f, 18.f},
                                       {360.f, 78.f}, {call("MenuManagerScript.ModeSelection")});
    menu.BtnSelect = &select->gameObject();

    makeSecondaryButton(store, "StoreBackButton", "BACK", anchor::BottomLeft, {24.f, 24.f}, {200.f, 70.f},
                        {call("MenuManagerScript.BackSetting")});
    store->setActive(false);
    return store;
}

}  // namespace vx::scenes::mainmenu
