#pragma once
// What the player sees of a hit: a marker at the crosshair for each of the
// player's hits on a character or a helicopter (a head hit has its own), and
// a short confirmation of each enemy killed ("HEADSHOT" when the head took
// the kill). The framework hooks report the hits and deaths; the confirmation
// is decided after the frame, once the headshot count of the same frame is in.
// Shown in unscaled time, so slow motion does not hold them up. Main thread.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/UIWidgets.h"

class HitFeedback final : public vx::Component {
    VX_COMPONENT(HitFeedback)
public:
    vx::Ref<vx::GameObject> HitMarker;      // body hits
    vx::Ref<vx::GameObject> HeadHitMarker;  // head hits
    vx::Ref<vx::GameObject> KillConfirm;    // the confirmation, with its text below
    vx::Ref<vx::Text> KillConfirmText;
    float markerSeconds = 0.3f;
    float confirmSeconds = 1.6f;
    std::string killLine = "TARGET DOWN";
    std::string headKillLine = "HEADSHOT KILL";
    std::string heliLine = "HELICOPTER HIT";
    // The scene's feedback; set when the component starts.
    static inline vx::Ref<HitFeedback> instance;

    // Framework hooks: one of the player's shots hit a character's zone
    // (`head` for the head zone), an enemy died, a helicopter was hit.
    static void PlayerHit(bool head);
    static void EnemyDown();
    static void HeliHit();

    void start() override;
    void lateUpdate() override;

private:
    void showMarker(bool head);
    void confirm(const std::string& line);

    float markerLeft_ = 0.f, confirmLeft_ = 0.f;
    int killsDue_ = 0;   // enemies down this frame, confirmed after it
    int headsSeen_ = 0;  // the controller's headshot count at the last look
};
