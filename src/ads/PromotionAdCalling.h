#pragma once
// The cross-promotion panel: one of its buttons (each advertising another game
// of the publisher) is visible at a time, and every `_time` seconds of real
// time, paused game or not, a randomly drawn one replaces it. The buttons call
// the store operations below.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

class PromotionAdCalling final : public vx::Component {
    VX_COMPONENT(PromotionAdCalling)
public:
    int temp1 = 0;      // index of the button shown
    int LastSaved = 0;  // unused
    std::vector<vx::Ref<vx::GameObject>> PromotionlButtons;
    float _time = 2.f;  // seconds of real time between changes

    // Starts the rotation.
    void start() override;
    // The rotation: wait, hide the current button, draw the next index (it may
    // repeat), show that button, again. With no buttons it waits and changes nothing.
    vx::Routine RandomValueGenatorButtons();

    // Open the store pages of the publisher's other games.
    void CarStunt();
    void Shooting();
    void BikeStunt();
    void BusSmiulator();
    void ParkingGame();
    void bus() {}
};
