/*
 * Keeps a marker on a moving node by storing the point in the node's local space and turning it
 * back into world space late in each frame.
 */
#include "weapons/TargetMarker.h"

#include "platform/engine/GameObject.h"

using namespace vx;

VX_REFLECT(TargetMarker) {
    VX_FIELD(followed);
    VX_FIELD(localPoint);
    VX_OP(release);
}

void TargetMarker::follow(Transform& node, const glm::vec3& worldPoint) {
    followed = Ref<Transform>(&node);
    localPoint = node.inverseTransformPoint(worldPoint);
    transform().setPosition(worldPoint);
}

void TargetMarker::release() {
    followed.reset();
}

void TargetMarker::lateUpdate() {
    if (const Transform* node = followed.get()) transform().setPosition(node->transformPoint(localPoint));
}
