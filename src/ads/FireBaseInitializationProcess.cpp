/*
 * Delays the analytics dependency check with an engine timer, then reports a bad result.
 */
#include "ads/FireBaseInitializationProcess.h"

#include <string>

#include "ads/GameThread.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/sdk/AnalyticsSdk.h"

VX_REFLECT(FireBaseInitializationProcess) {
    VX_OP(OnInit);
}

void FireBaseInitializationProcess::start() {
    // The timer names its target by string, so this must stay equal to the method reflected above.
    invoke("OnInit", 1.3f);
}

void FireBaseInitializationProcess::OnInit() {
    vx::sdk::analytics().checkAndFixDependenciesAsync([](vx::sdk::DependencyStatus status) {
        if (status == vx::sdk::DependencyStatus::Available) return;
        // Formatted on the SDK's thread, logged on the main thread.
        std::string line = "Could not resolve all Firebase dependencies: " +
                           std::string(vx::sdk::dependencyStatusName(status));
        // The closure owns the text, which must outlive the SDK callback that built it.
        vx::ads::runOnGameThread([line = std::move(line)] { vx::log::error(line); });
    });
}
