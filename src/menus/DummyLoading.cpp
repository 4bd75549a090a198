/*
 * Swaps the loading image for the objective panel in a delayed call queued by name, so the string
 * in start() must match the method.
 */
#include "menus/DummyLoading.h"

#include "menus/MenuUtil.h"
#include "platform/engine/GameObject.h"

VX_REFLECT(DummyLoading) {
    VX_FIELD(Objectivepanel);
    VX_FIELD(Dummyloading);
    VX_OP(DummyLevelStart);
}

void DummyLoading::start() {
    invoke("DummyLevelStart", 0.5f);
}

void DummyLoading::DummyLevelStart() {
    menus::setActive(Dummyloading.get(), false);
    menus::setActive(Objectivepanel.get(), true);
}
