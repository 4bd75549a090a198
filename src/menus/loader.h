#pragma once
// The boot screen: fits the graphics quality to the device memory, asks once
// for acceptance of the privacy policy (granting the starting cash and mode 1
// on every start until then), shows the top banner 1.5 s and the main menu 9 s
// after the countdown begins. Main thread only.

#include "platform/engine/Component.h"

class loader final : public vx::Component {
    VX_COMPONENT(loader)
public:
    vx::Ref<vx::GameObject> loadingpanel;  // splash shown to a returning player
    vx::Ref<vx::GameObject> privacypanel;  // the privacy notice (read, accept)

    // The boot sequence.
    void start() override;

    // Texture limit and shadows from vx::app().deviceMemoryMB; see qualityFor.
    void SetQuality();
    void Showsplashads();
    void loadmainmenu();
    void Readpolicy();
    // Hides the notice, saves "firstopen" = 1, starts the banner and menu timers.
    void Acceptit();
    // Asks for an interstitial; bound to nothing.
    void showint();

    // The quality rule: whether memory of `memoryMB` changes the settings, and to what.
    struct QualityChange {
        bool changes = false;
        int textureLimit = 0;
        bool setShadowsOff = false;
    };
    static QualityChange qualityFor(int memoryMB);

private:
    void startCountdown();
};
