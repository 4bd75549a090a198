#pragma once
// The sniper scope's zoom ring: dragging up on it zooms in, down zooms out.
// Each drag event on one side of the reference position turns the ring about
// the screen centre by frame time x RotateSpeed degrees and moves the active
// weapon's zoomed field of view by 0.3 degrees, until the ring's rotation
// reaches its bound. The reference follows the finger only 0.5 s after each
// step (engine timer) and at the drag's end. Lives on the ring image.
// Main thread only.

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Render.h"
#include "platform/engine/Transform.h"
#include "platform/engine/UIEvents.h"
#include "platform/engine/UIWidgets.h"

class ScopeZoomHandler final : public vx::Component, public vx::IDragReceiver {
    VX_COMPONENT(ScopeZoomHandler)
public:
    // The last handler created.
    static inline vx::Ref<ScopeZoomHandler> Instance;

    glm::vec2 DragCurrentPosition{0.f};
    glm::vec2 DragValue{0.f};
    vx::Ref<vx::GameObject> scopeCenter;
    vx::Ref<vx::Transform> Img_ZoomRotate;
    float RotateSpeed = 60.f;   // degrees per second of frame time
    float MaxPositive = 0.5f;   // bound on the ring's rotation quaternion z when zooming in
    float MaxNegative = -0.5f;  // bound when zooming out
    vx::Ref<vx::Text> showZoomValue;
    float zoomvalue = 3.f;
    bool IsZoomTest = false;
    vx::Ref<vx::Camera> ZoomCamera;
    vx::Ref<vx::GameObject> img_parent;

    void awake() override;
    void start() override;
    void FncGetComponent();
    void FncSetScorp();
    void FncStoreCurrentPos();

    void onBeginDrag(const vx::PointerEvent& e) override;
    void onDrag(const vx::PointerEvent& e) override;
    void onEndDrag(const vx::PointerEvent& e) override;

private:
    bool touchY(float& y) const;
};
