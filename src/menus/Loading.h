#pragma once
// A loading screen that loads the main menu in the background as soon as it
// starts. Main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

class Loading final : public vx::Component {
    VX_COMPONENT(Loading)
public:
    void start() override;
    // Starts the routine LevelLoad with "MainMenu".
    void LevelSelected();
    // Loads `sceneName` in the background; ends when the load is done.
    vx::Routine LevelLoad(std::string sceneName);
};
