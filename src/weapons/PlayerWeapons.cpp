#include "weapons/PlayerWeapons.h"

#include <algorithm>
#include <string>

#include "audio/SoundBank.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/MathUtil.h"
#include "platform/engine/Particles.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Render.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"
#include "platform/fps/AmmoReadout.h"
#include "platform/fps/AvatarMover.h"
#include "platform/fps/CamAndWeapAnims.h"
#include "platform/fps/EffectsPool.h"
#include "platform/fps/ImpactEffects.h"
#include "platform/fps/InputBindings.h"
#include "platform/fps/PlayerAvatar.h"
#include "platform/fps/SightAimer.h"
#include "platform/fps/ViewCamera.h"
#include "platform/fps/WeaponMount.h"
#include "platform/fps/WeaponRack.h"
#include "weapons/ActionCamfollow.h"
#include "weapons/BulletDamage.h"
#include "weapons/ScopeZoomHandler.h"
#include "weapons/TargetMarker.h"
#include "weapons/WeaponBehavior.h"

namespace vx::weapons {

namespace {

constexpr int kUiLayer = 5;

GameObject* uiObject(Engine& e, GameObject* parent, std::string name, glm::vec2 anchor, glm::vec2 pos,
                     glm::vec2 size) {
    GameObject* g = e.createObject(std::move(name), parent);
    g->setLayer(kUiLayer);
    g->addComponent<UIRect>()->place(anchor, pos, size);
    return g;
}

Image* image(Engine& e, GameObject* parent, std::string name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
             std::string sprite, glm::vec4 color, bool catchesPointer) {
    GameObject* g = uiObject(e, parent, std::move(name), anchor, pos, size);
    auto* im = g->addComponent<Image>();
    im->sprite = std::move(sprite);
    im->color = color;
    im->raycastTarget = catchesPointer;
    return im;
}

GameObject* canvas(Engine& e, std::string name, int sortOrder) {
    GameObject* g = e.createObject(std::move(name));
    g->setLayer(kUiLayer);
    g->addComponent<UIRect>()->stretchToParent();
    g->addComponent<Canvas>()->sortOrder = sortOrder;
    return g;
}

GameObject* marker(Engine& e, std::string name, GameObject* parent, glm::vec3 localPos) {
    GameObject* g = e.createObject(std::move(name), parent);
    g->transform().localPosition = localPos;
    return g;
}

GameObject* burstTemplate(Engine& e, const char* name, glm::vec4 color, float size, int count) {
    GameObject* t = e.createTemplate(name);
    auto* p = t->addComponent<ParticleSystem>();
    p->loop = false;
    p->duration = 0.3f;
    p->rateOverTime = static_cast<float>(count) / 0.3f;
    p->startLifetime = 0.6f;
    p->startSpeed = 2.f;
    p->startSize = size;
    p->shapeAngle = 40.f;
    p->startColor = color;
    p->maxParticles = count * 2;
    return t;
}

// Dust kicked up where a shot strikes a wall or the ground: a brownish cloud
// that billows out of the surface and drifts up, big enough to read through
// the scope at a hundred metres and more.
GameObject* dustTemplate(Engine& e) {
    GameObject* t = burstTemplate(e, "ImpactPuff", {0.64f, 0.57f, 0.46f, 0.9f}, 1.5f, 20);
    auto* p = t->getComponent<ParticleSystem>();
    p->duration = 0.12f;
    p->rateOverTime = 20.f / 0.12f;
    p->startLifetime = 1.6f;
    p->startSpeed = 2.4f;
    p->shapeAngle = 65.f;
    p->shapeRadius = 0.15f;
    p->gravityModifier = -0.03f;
    return t;
}

// The bullet-camera projectile: a small trigger that carries the bullet model,
// a vapour trail, the riding camera and the side-view point the camera swings
// to. Riding, the camera looks past the bullet at the target straight ahead;
// from the side view it sees the bullet's profile with the target ahead.
GameObject* bulletTemplate(Engine& e) {
    GameObject* t = e.createTemplate("BulletCam");
    auto* trigger = t->addComponent<SphereCollider>();
    trigger->radius = 0.08f;
    trigger->isTrigger = true;
    const glm::vec4 copper{0.85f, 0.56f, 0.26f, 1.f};
    GameObject* model = marker(e, "BulletModel", t, {0.f, 0.f, 0.f});
    GameObject* body = marker(e, "BulletBody", model, {0.f, 0.f, -0.035f});
    body->transform().localRotation = math::eulerToQuat({90.f, 0.f, 0.f});
    auto* br = body->addComponent<Renderer>();
    br->mesh = "cylinder";
    br->meshSize = {0.045f, 0.13f, 0.045f};
    br->material().setColor("_Color", copper);
    GameObject* nose = marker(e, "BulletNose", model, {0.f, 0.f, 0.03f});
    auto* nr = nose->addComponent<Renderer>();
    nr->mesh = "sphere";
    nr->meshSize = {0.045f, 0.045f, 0.12f};
    nr->material().setColor("_Color", copper);
    // A faint streak behind the bullet while it races.
    GameObject* trail = marker(e, "BulletTrail", t, {0.f, 0.f, -1.1f});
    trail->transform().localRotation = math::eulerToQuat({90.f, 0.f, 0.f});
    auto* tr = trail->addComponent<Renderer>();
    tr->mesh = "cylinder";
    tr->meshSize = {0.014f, 2.f, 0.014f};
    tr->castShadows = false;
    tr->material().setColor("_Color", {0.95f, 0.95f, 1.f, 0.28f});
    trail->setActive(false);
    GameObject* cam = marker(e, "BulletCamera", t, {0.12f, 0.07f, -0.55f});
    auto* c = cam->addComponent<Camera>();
    c->depth = 5.f;
    c->fieldOfView = 50.f;
    c->nearClipPlane = 0.05f;
    GameObject* side = marker(e, "RotatePoint", t, {-0.5f, 0.1f, -0.6f});
    side->transform().localRotation = math::eulerToQuat({4.f, 18.f, 0.f});
    auto* bd = t->addComponent<BulletDamage>();
    bd->Camera = cam;
    bd->Bullet = model;
    bd->RotatePoint = &side->transform();
    bd->NpcDamage = 1000.f;
    bd->Trail = trail;
    GameObject* blood = burstTemplate(e, "Blood", {0.62f, 0.03f, 0.03f, 1.f}, 0.16f, 40);
    auto* spray = blood->getComponent<ParticleSystem>();
    spray->shapeAngle = 75.f;
    spray->shapeRadius = 0.08f;
    spray->startSpeed = 1.6f;
    spray->startLifetime = 0.9f;
    spray->gravityModifier = 0.5f;
    bd->Blood = blood;
    return t;
}

// The handling every gun shares; its numbers (damage, range, fire rate, rounds,
// zoom) are the scene's, from the gun table.
void tuneGun(WeaponBehavior& w, GameObject& gun, Engine& e) {
    const audio::SoundBank& bank = audio::SoundBank::shared();
    w.semiAuto = true;
    w.shotSpread = 0.f;
    // The sniper's rest steadies the shot: the kick is only felt as a roll.
    w.kickUp = 0.f;
    w.kickSide = 0.f;
    w.kickRoll = 3.f;
    w.reloadTime = 1.75f;
    w.bulletMask =
        static_cast<int>(kAllLayers & ~layerBit(kPlayerLayer) & ~layerBit(kUiLayer) & ~layerBit(2));
    w.fireSnd = bank.find("gunshot");
    w.reloadSnd = bank.find("reload");
    w.reloadLastSnd = bank.find("reload");
    w.noammoSnd = bank.find("weaponClick");
    w.readySnd = bank.find("weaponClick");
    w.meleeSnd = bank.find("weaponClick");
    gun.addComponent<Animator>();
    GameObject* mesh = marker(e, gun.name() + "_Mesh", &gun, {0.12f, -0.12f, 0.25f});
    // The model's moves for its triggers (the shell poses the held gun by them):
    // the kick and the bolt worked after a shot, the magazine changed on a
    // reload, the gun raised when it is drawn.
    auto* model = mesh->addComponent<Animator>();
    auto move = [&](const char* name, float seconds, bool loop) {
        AnimatorState st;
        st.name = name;
        st.length = seconds;
        st.loop = loop;
        model->states.push_back(st);
    };
    move("Idle", 1.f, true);
    move("Fire", std::clamp(w.fireRate * 0.9f, 0.25f, 1.1f), false);
    move("Reload", w.reloadTime, false);
    move("Ready", w.readyTime, false);
    move("Neutral", 0.05f, false);
    w.weaponMesh = mesh;
    GameObject* flash = marker(e, gun.name() + "_MuzzleFlash", mesh, {0.f, 0.02f, 0.75f});
    auto* fr = flash->addComponent<Renderer>();
    fr->mesh = "quad";
    fr->meshSize = {0.18f, 0.18f, 0.18f};
    fr->material().setColor("_TintColor", {1.f, 0.85f, 0.5f, 0.f});
    fr->castShadows = false;
    w.muzzleFlash = &flash->transform();
    GameObject* light = marker(e, gun.name() + "_MuzzleLight", flash, {0.f, 0.f, 0.05f});
    auto* l = light->addComponent<Light>();
    l->range = 4.f;
    l->color = {1.f, 0.8f, 0.5f, 1.f};
    w.muzzleLightObj = light;
}

// Impacts: a dust puff and a bullet mark, from one pool.
fps::ImpactEffects* addImpactEffects(Engine& e, GameObject& player) {
    auto* fx = player.addComponent<fps::ImpactEffects>();
    auto* pool = player.addComponent<fps::EffectsPool>();
    fps::EffectsPool::Entry puff;
    puff.prefab = dustTemplate(e);
    pool->entries.push_back(puff);
    fps::EffectsPool::Entry mark;
    mark.prefab = e.createTemplate("BulletMark");
    auto* mr = mark.prefab->addComponent<Renderer>();
    mr->mesh = "quad";
    mr->meshSize = {0.08f, 0.08f, 0.08f};
    mr->material().setColor("_Color", {0.05f, 0.05f, 0.05f, 1.f});
    mark.size = 24;
    pool->entries.push_back(mark);
    fx->pool = pool;
    fx->impactPoolIndex = 0;
    fx->markPoolIndex = 1;
    return fx;
}

// Framework parts on the player, its camera and its rack.
void addFrameworkParts(Engine& e, GameObject& player, GameObject& cam, fps::WeaponRack& rack,
                       fps::PlayerAvatar& avatar) {
    GameObject& rackObj = rack.gameObject();
    auto* mover = player.addComponent<fps::AvatarMover>();
    auto* bindings = player.addComponent<fps::InputBindings>();
    fps::ImpactEffects* fx = addImpactEffects(e, player);

    cam.addComponent<Animator>();
    auto* anims = cam.addComponent<fps::CamAndWeapAnims>();
    auto* aimer = cam.addComponent<fps::SightAimer>();
    aimer->camAndWeapAnims = anims;
    aimer->rack = &rack;
    auto* view = cam.addComponent<fps::ViewCamera>();
    view->playerObj = &player;
    view->weaponObj = &rackObj;
    auto* mount = rackObj.addComponent<fps::WeaponMount>();
    for (int i = 0; i < 3; ++i) rackObj.addComponent<AudioSource>()->playOnAwake = false;
    if (GameObject* sun = e.findAny("Sun")) rack.sunLightObj = &sun->transform();

    avatar.mover = mover;
    avatar.inputBindings = bindings;
    avatar.impactEffects = fx;
    avatar.sightAimer = aimer;
    avatar.weaponMount = mount;
    avatar.showAmmo = false;  // the mission HUD shows the counts
}

// Framework HUD: the ammunition readouts (and their shadow). Returns the canvas.
GameObject* buildAmmoHud(Engine& e, fps::PlayerAvatar& avatar) {
    GameObject* hud = canvas(e, "WeaponHud", 1);
    avatar.hudCanvas = hud;
    for (int i = 0; i < 2; ++i) {
        GameObject* g = uiObject(e, hud, i == 0 ? "AmmoReadout" : "AmmoReadoutShadow", {1.f, 0.f},
                                 {-40.f + i * 2.f, 110.f - i * 2.f}, {200.f, 30.f});
        auto* t = g->addComponent<Text>();
        t->fontSize = 20;
        t->alignment = TextAlignment::MiddleRight;
        t->color = i == 0 ? glm::vec4(1.f) : glm::vec4(0.f, 0.f, 0.f, 0.6f);
        g->addComponent<fps::AmmoReadout>()->text = t;
        (i == 0 ? avatar.ammoUiObj : avatar.ammoUiObjShadow) = g;
    }
    return hud;
}

// What every gun of the rack shares: HUD icons, the scope overlay, the bullet camera's parts.
struct SharedGunParts {
    GameObject* icons = nullptr;
    std::vector<Ref<GameObject>> iconList;
    GameObject* overlay = nullptr;
    std::vector<Ref<GameObject>> sniperObjects;
    GameObject *spawn = nullptr, *drift = nullptr, *target = nullptr, *projectile = nullptr,
               *muzzle = nullptr;
};

// Magazine icons, on the gameplay HUD when there is one.
void buildMagazineIcons(Engine& e, GameObject* hud, SharedGunParts& parts) {
    GameObject* hudParent = e.findAny("Gameplaycanves");
    parts.icons =
        uiObject(e, hudParent ? hudParent : hud, "BulletIcons", {1.f, 0.f}, {-24.f, 104.f}, {250.f, 40.f});
    for (int i = 0; i < 5; ++i)
        parts.iconList.emplace_back(&image(e, parts.icons, "BulletImagLeft" + std::to_string(i), {0.f, 0.5f},
                                           {10.f + i * 48.f, 0.f}, {20.f, 36.f}, "bullet",
                                           {0.95f, 0.78f, 0.3f, 1.f}, false)
                                         ->gameObject());
}

// Scope overlay with the zoom ring; hidden until the player zooms with a store gun.
void buildScopeOverlay(Engine& e, SharedGunParts& parts) {
    GameObject* scopeCanvas = canvas(e, "SniperCanvas", 4);
    Image* overlay = image(e, scopeCanvas, "SniperImage1", {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f},
                           "scopeoverlay", glm::vec4(1.f), false);
    overlay->gameObject().getComponent<UIRect>()->stretchToParent();
    Image* ring = image(e, &overlay->gameObject(), "ZoomRing", {0.5f, 0.5f}, {0.f, 0.f}, {520.f, 520.f},
                        "zoomring", {1.f, 1.f, 1.f, 0.7f}, true);
    auto* zoom = ring->gameObject().addComponent<ScopeZoomHandler>();
    zoom->img_parent = &overlay->gameObject();
    zoom->RotateSpeed = 90.f;
    zoom->MaxPositive = 0.5f;
    zoom->MaxNegative = -0.5f;
    overlay->gameObject().setActive(false);
    parts.overlay = &overlay->gameObject();
    if (GameObject* cross = e.findAny("Crosshair")) parts.sniperObjects.emplace_back(cross);
    parts.sniperObjects.emplace_back(parts.icons);
}

// Bullet camera: spawn and drift points ride with the view; the target marker is in the world.
void buildBulletCamera(Engine& e, GameObject& cam, SharedGunParts& parts) {
    parts.spawn = marker(e, "Bullet_Spwan", &cam, {0.12f, -0.1f, 1.1f});
    parts.drift = marker(e, "Bullet_Move1", &cam, {0.12f, -0.1f, 1.6f});
    parts.target = e.createObject("ActionCamTarget");
    parts.target->addComponent<TargetMarker>();
    parts.projectile = bulletTemplate(e);
    parts.muzzle = burstTemplate(e, "BulletFireParticle", {1.f, 0.8f, 0.4f, 1.f}, 0.3f, 20);
    e.createObject("BulletCamRig")->addComponent<ActionCamfollow>();
}

// Every gun of the rack gets its tuning and the shared parts; slot 0 is the bare hands.
void armRack(Engine& e, fps::WeaponRack& rack, const SharedGunParts& parts) {
    for (std::size_t slot = 1; slot < rack.weaponOrder.size(); ++slot) {
        GameObject* gun = rack.weaponOrder[slot].get();
        WeaponBehavior* w = gun ? gun->getComponent<WeaponBehavior>() : nullptr;
        if (!w) continue;
        tuneGun(*w, *gun, e);
        w->BulletImagLeft = parts.iconList;
        w->SniperImage1 = parts.overlay;
        w->SniperObjects = parts.sniperObjects;
        w->Bullet_Spwan = parts.spawn;
        w->Bullet_Move1 = parts.drift;
        w->ActionCamTarget = parts.target;
        w->Bullet = parts.projectile;
        w->FireParticle = parts.muzzle;
    }
    if (!rack.weaponOrder.empty())
        if (GameObject* g = rack.weaponOrder[0].get())
            if (WeaponBehavior* w = g->getComponent<WeaponBehavior>()) w->unarmed = true;
}

}  // namespace

void addPlayerWeapons(Engine& e, GameObject& player) {
    auto* avatar = player.getComponent<fps::PlayerAvatar>();
    Transform* camT = player.transform().find("MainCamera");
    GameObject* cam = camT ? &camT->gameObject() : nullptr;
    fps::WeaponRack* rack = cam ? cam->getComponentInChildren<fps::WeaponRack>(true) : nullptr;
    if (!avatar || !cam || !rack) {
        log::error("addPlayerWeapons: '" + player.name() +
                   "' needs a PlayerAvatar, a MainCamera child and a WeaponRack");
        return;
    }
    addFrameworkParts(e, player, *cam, *rack, *avatar);
    GameObject* hud = buildAmmoHud(e, *avatar);
    SharedGunParts parts;
    buildMagazineIcons(e, hud, parts);
    buildScopeOverlay(e, parts);
    buildBulletCamera(e, *cam, parts);
    armRack(e, *rack, parts);
}

}  // namespace vx::weapons
