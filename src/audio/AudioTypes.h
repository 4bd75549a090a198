#pragma once
// Makes the sound components known by name before any is used (console
// paths, UI bindings and scene data find types by name). Idempotent. A new
// component of this folder joins the list in AudioTypes.cpp. Main thread.

void registerAudioTypes();
