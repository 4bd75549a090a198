/*
 * Names the component classes as template arguments of a single registerTypes call, so the list
 * below is the one place where this function's coverage is decided.
 */
#include "platform/engine/EngineTypes.h"

#include "platform/engine/Animator.h"
#include "platform/engine/AudioListener.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/NavAgent.h"
#include "platform/engine/Navigation.h"
#include "platform/engine/Particles.h"
#include "platform/engine/PathMover.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Render.h"
#include "platform/engine/RigidBody.h"
#include "platform/engine/Transform.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"

namespace vx {

void registerEngineTypes() {
    // A class has to be declared before it can be named here, so an addition to this list needs
    // its header among the includes above as well.
    vx::registerTypes<Component, Animator, AudioListener, AudioSource, Collider, BoxCollider, SphereCollider,
                      CapsuleCollider, MeshCollider, NavAgent, NavSurface, ParticleSystem, PathMover,
                      Renderer, Light, Camera, Environment, RigidBody, Transform, Button, Slider, Scrollbar,
                      DragHandler, UIRect, Canvas, Text, Image>();
}

}  // namespace vx
