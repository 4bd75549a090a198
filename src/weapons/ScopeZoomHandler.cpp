/*
 * Turns a one-finger drag into steps of the sniper zoom. On start the ring image is hung under a
 * new pivot, and it is this pivot that turns, carrying the ring with it. Drag events compare the
 * finger's height with DragCurrentPosition, which a delayed call moves up to the latest DragValue.
 * Each accepted step turns the pivot and changes zoomFOV on the weapon that
 * WeaponBehavior::instance names.
 */
#include "weapons/ScopeZoomHandler.h"

#include "platform/engine/App.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "weapons/WeaponBehavior.h"
#include "weapons/WeaponMath.h"

using namespace vx;

VX_REFLECT(ScopeZoomHandler) {
    VX_STATIC(Instance);
    VX_FIELD(DragCurrentPosition);
    VX_FIELD(DragValue);
    VX_FIELD(scopeCenter);
    VX_FIELD(Img_ZoomRotate);
    VX_FIELD(RotateSpeed);
    VX_FIELD(MaxPositive);
    VX_FIELD(MaxNegative);
    VX_FIELD(showZoomValue);
    VX_FIELD(zoomvalue);
    VX_FIELD(IsZoomTest);
    VX_FIELD(ZoomCamera);
    VX_FIELD(img_parent);
    VX_OP(FncGetComponent);
    VX_OP(FncSetScorp);
    VX_OP(FncStoreCurrentPos);
}

void ScopeZoomHandler::awake() {
    Instance = this;
}

void ScopeZoomHandler::start() {
    FncGetComponent();
    FncSetScorp();
}

void ScopeZoomHandler::FncGetComponent() {
    Img_ZoomRotate = &transform();
}

void ScopeZoomHandler::FncSetScorp() {
    GameObject* pivot = Engine::current().createObject("ScopeCenter");
    scopeCenter = pivot;
    // The pivot gets its position before the ring is attached, because the ring turns about
    // wherever the pivot stands.
    pivot->transform().setPosition(weapons::scopePivot(app().screenWidth, app().screenHeight));
    pivot->setParent(img_parent.get(), true);
    gameObject().setParent(pivot, true);
}

void ScopeZoomHandler::FncStoreCurrentPos() {
    DragCurrentPosition.y = DragValue.y;
}

// Reports the first touch only. On false, y is left unset, so callers must test the result before
// using it.
bool ScopeZoomHandler::touchY(float& y) const {
    const Input& in = Engine::current().service<Input>();
    if (in.touchCount() == 0) return false;
    y = in.touch(0).position.y;
    return true;
}

void ScopeZoomHandler::onBeginDrag(const PointerEvent&) {
    float y;
    if (touchY(y)) DragCurrentPosition = {0.f, y};
}

void ScopeZoomHandler::onDrag(const PointerEvent&) {
    float y;
    if (!touchY(y)) return;
    DragValue = {0.f, y};
    GameObject* pivot = scopeCenter.get();
    if (!pivot) return;
    // The bounds apply to the quaternion's z, not to degrees: for a turn about z alone it is the
    // sine of half the angle, so 0.5 means 60 degrees.
    const float quatZ = pivot->transform().rotation().z;
    const weapons::ZoomStep step =
        weapons::zoomStep(y, DragCurrentPosition.y, quatZ, MaxPositive, MaxNegative);
    if (step == weapons::ZoomStep::None) return;
    const float sign = step == weapons::ZoomStep::In ? 1.f : -1.f;
    // The delayed call copies DragValue.y as it stands when the timer fires, not as it is now.
    invoke("FncStoreCurrentPos", 0.5f);
    // With RotateSpeed 60 and a frame time of 1/60 s, one step turns the pivot by 1 degree.
    pivot->transform().rotate({0.f, 0.f, sign * Time::deltaTime() * RotateSpeed});
    if (WeaponBehavior* w = WeaponBehavior::instance.get()) w->zoomFOV -= sign * weapons::kZoomFovStep;
}

void ScopeZoomHandler::onEndDrag(const PointerEvent&) {
    DragCurrentPosition = DragValue;
}
