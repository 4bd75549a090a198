/*
 * Keeps the promotion panel rotating and sends its buttons to the store. start() launches one
 * endless routine that swaps the visible button using temp1, the index shared from one pass to the
 * next, while the button operations each open one entry of links().
 */
#include "ads/PromotionAdCalling.h"

#include "menus/Links.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MathUtil.h"

VX_REFLECT(PromotionAdCalling) {
    VX_FIELD(temp1);
    VX_FIELD(LastSaved);
    VX_FIELD(PromotionlButtons);
    VX_FIELD(_time);
    VX_OP(RandomValueGenatorButtons);
    VX_OP(CarStunt);
    VX_OP(Shooting);
    VX_OP(BikeStunt);
    VX_OP(BusSmiulator);
    VX_OP(ParkingGame);
    VX_OP(bus);
}

namespace {
// Ignores an index outside the list and an entry whose object is gone, so a list that shrank since
// the last draw does no harm here.
void setButton(std::vector<vx::Ref<vx::GameObject>>& buttons, int index, bool on) {
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    if (vx::GameObject* g = buttons[static_cast<std::size_t>(index)].get()) g->setActive(on);
}
}  // namespace

void PromotionAdCalling::start() {
    startRoutine("RandomValueGenatorButtons", RandomValueGenatorButtons());
}

vx::Routine PromotionAdCalling::RandomValueGenatorButtons() {
    // Each pass is one run of the rotation; looping stands for starting it anew.
    for (;;) {
        co_await vx::waitRealtime(_time);
        if (PromotionlButtons.empty()) continue;
        // Must run before temp1 is overwritten, since temp1 still names the button on screen. With
        // temp1 at 2 and a draw of 0, button 2 is hidden and button 0 shown; no other button is
        // touched.
        setButton(PromotionlButtons, temp1, false);
        temp1 = vx::random().range(0, static_cast<int>(PromotionlButtons.size()));
        setButton(PromotionlButtons, temp1, true);
    }
}

void PromotionAdCalling::CarStunt() {
    openLink(links().carStunt, "carStunt");
}
void PromotionAdCalling::Shooting() {
    openLink(links().shooting, "shooting");
}
void PromotionAdCalling::BikeStunt() {
    openLink(links().bikeStunt, "bikeStunt");
}
void PromotionAdCalling::BusSmiulator() {
    openLink(links().busSimulator, "busSimulator");
}
void PromotionAdCalling::ParkingGame() {
    openLink(links().parkingGame, "parkingGame");
}
