#pragma once
// A tab switcher on a menu screen: one panel per tab, one button per tab whose
// image shows the selected or the normal sprite. Main thread only.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/UIControls.h"

class TabularView final : public vx::Component {
    VX_COMPONENT(TabularView)
public:
    std::vector<std::string> SelectedSprite;  // per tab: sprite of its button when selected
    std::vector<std::string> NormalSprite;    // per tab: sprite of its button otherwise
    std::vector<vx::Ref<vx::Button>> OfferButtons;
    std::vector<vx::Ref<vx::GameObject>> Panels;

    // Shows tab 0.
    void onEnable() override;
    // Shows tab `j`; nothing when it is shown already. A tab that does not
    // exist logs an error and changes nothing.
    void ChangeTab(int j);

private:
    void showTab(int j);
};
