/*
 * Switches tabs by hiding every panel, showing the requested one and swapping the button sprites
 * to match. Enabling the object goes straight to tab 0, while button presses pass through the
 * checks in ChangeTab first.
 */
#include "menus/TabularView.h"

#include "menus/MenuUtil.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/UIWidgets.h"

VX_REFLECT(TabularView) {
    VX_FIELD(SelectedSprite);
    VX_FIELD(NormalSprite);
    VX_FIELD(OfferButtons);
    VX_FIELD(Panels);
    VX_OP(ChangeTab);
}

namespace {
void setSprite(const std::vector<vx::Ref<vx::Button>>& buttons, const std::vector<std::string>& sprites,
               std::size_t k) {
    // The button and sprite lists may differ in length; an index missing from either is skipped.
    if (k >= buttons.size() || k >= sprites.size()) return;
    vx::Button* b = buttons[k].get();
    if (!b) return;
    if (auto* image = b->gameObject().getComponent<vx::Image>()) image->sprite = sprites[k];
}
}  // namespace

void TabularView::onEnable() {
    showTab(0);
}

void TabularView::ChangeTab(int j) {
    if (j < 0 || j >= static_cast<int>(Panels.size())) {
        vx::log::error("TabularView.ChangeTab: tab " + std::to_string(j) + " does not exist (" +
                       std::to_string(Panels.size()) + " tabs)");
        return;
    }
    vx::GameObject* panel = menus::objectAt(Panels, j);
    // Returning here spares the open panel being switched off and on again by showTab.
    if (panel && panel->activeSelf()) return;
    showTab(j);
}

void TabularView::showTab(int j) {
    for (const vx::Ref<vx::GameObject>& p : Panels) menus::setActive(p.get(), false);
    menus::setActive(menus::objectAt(Panels, j), true);
    for (std::size_t k = 0; k < OfferButtons.size(); ++k) setSprite(OfferButtons, NormalSprite, k);
    // Comes after the loop, which has just given this button its normal sprite too.
    setSprite(OfferButtons, SelectedSprite, static_cast<std::size_t>(j));
}
