/*
 * Hands the five component classes to the engine's type registry in one call, which needs each
 * class's header included here.
 */
#include "ads/AdTypes.h"

#include "ads/FireBaseInitializationProcess.h"
#include "ads/GDPRScript.h"
#include "ads/GoogleAdMobController.h"
#include "ads/PromotionAdCalling.h"
#include "ads/QuorinAds.h"
#include "platform/engine/Reflection.h"

void registerAdTypes() {
    vx::registerTypes<FireBaseInitializationProcess, GDPRScript, GoogleAdMobController, PromotionAdCalling,
                      QuorinAds>();
}
