#pragma once
// Three scripted level sounds, bound to events of the level scenes (animation
// events, trigger volumes). Each plays through the scene's sound manager; with
// none registered nothing happens. Main thread only.

#include "platform/engine/Component.h"

class LevelSoundsOnEvent final : public vx::Component {
    VX_COMPONENT(LevelSoundsOnEvent)
public:
    // The radio announcement of a level.
    void Level2Sound();
    // Starts the scripted gunfire (stopped by the level's completion).
    void Level5Sound();
    // The stamp on the failed-level screen.
    void LevelFailedStamp();
};
