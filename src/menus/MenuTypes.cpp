/*
 * Registers the menu components with the engine's reflection in one call, so the menu types are
 * listed in a single place.
 */
#include "menus/MenuTypes.h"

#include "menus/CurrentLevelOnDisplay.h"
#include "menus/DummyLoading.h"
#include "menus/GameSettings.h"
#include "menus/GunTurntable.h"
#include "menus/LevelSelection.h"
#include "menus/Loading.h"
#include "menus/LoadingProgressBar.h"
#include "menus/MenuManagerScript.h"
#include "menus/SettingsPanel.h"
#include "menus/TabularView.h"
#include "menus/UITextTypeWriter.h"
#include "menus/loader.h"
#include "platform/engine/Reflection.h"

void registerMenuTypes() {
    // A new menu component needs its include above and an entry in this list.
    vx::registerTypes<SettingsPanel, GameSettings, CurrentLevelOnDisplay, DummyLoading, GunTurntable,
                      LevelSelection, Loading, LoadingProgressBar, MenuManagerScript, TabularView,
                      UITextTypeWriter, loader>();
}
