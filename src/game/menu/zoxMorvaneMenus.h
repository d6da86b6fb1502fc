#pragma once
/*
  The menus' part of the game's wiring: their widget classes queued for the
  UI layer, and the subscriptions they keep to the game's events (the menu
  manager's, then the notice of settings unavailable at start). Called
  once, from start-up (zoxMorvane::RegisterGame), never before main.
*/
namespace zoxMorvane {

void RegisterMenus();

// The menu manager's subscriptions (game/menu/zoxUIMenuManagerLocal.cpp).
void RegisterMenuManager();

}
