/*
 * Assembles the three boot-scene objects that carry ads, consent and analytics. The ad controller,
 * consent and Firebase components begin their SDK work in start(), so this function only creates
 * and attaches and makes no SDK call itself.
 */
#include "ads/AdsSetup.h"

#include "ads/FireBaseInitializationProcess.h"
#include "ads/GDPRScript.h"
#include "ads/GoogleAdMobController.h"
#include "ads/QuorinAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace vx::ads {

GameObject* addAdObjects(Engine& engine) {
    GameObject* controller = engine.createObject("GoogleAdMobController");
    controller->addComponent<GoogleAdMobController>();
    if (!QuorinAds::instance) controller->addComponent<QuorinAds>();
    engine.createObject("GDPRScript")->addComponent<GDPRScript>();
    engine.createObject("FireBaseInitializationProcess")->addComponent<FireBaseInitializationProcess>();
    return controller;
}

}  // namespace vx::ads
