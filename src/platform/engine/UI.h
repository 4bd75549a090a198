#pragma once
// All UI pieces in one include, for code that builds or drives whole screens
// (scene assemblers, the shell, the console). Game components include only the
// header of the widgets they use.

#include "platform/engine/EventSystem.h"
#include "platform/engine/UIControls.h"
#include "platform/engine/UIEvents.h"
#include "platform/engine/UIRect.h"
#include "platform/engine/UIWidgets.h"
