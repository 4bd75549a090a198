#pragma once
// The weapons folder's part of the start-up: its components known by name, and
// the rack's weapon-choice hook. Called once before the game runs
// (idempotent). A new component of this folder joins the list in
// WeaponTypes.cpp. Main thread.

void registerWeaponTypes();
// The player's rack owns every weapon and starts with the saved gun (WeaponChoice.cpp).
void installWeaponChoiceHook();
