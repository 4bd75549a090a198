#pragma once
// The mission folder's part of the start-up: its components known by name, and
// the game's side of the shooter framework's call-backs. Called once before the
// game runs (idempotent). A new component of this folder joins the list in
// MissionTypes.cpp. Main thread.

void registerMissionTypes();
// Kills, headshots, helicopter hits and the player's death reach the active
// mission controller (FrameworkHooks.cpp).
void installFrameworkHooks();
