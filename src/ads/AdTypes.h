#pragma once
// Makes the ad, consent and analytics components known by name before any is used (console
// paths, UI bindings and scene data find types by name). Idempotent. A new
// component of this folder joins the list in AdTypes.cpp. Main thread.

void registerAdTypes();
