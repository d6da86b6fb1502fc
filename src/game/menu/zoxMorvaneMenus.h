#pragma once
/*
  The menus' part of the game's wiring: their widget classes queued for the
  UI layer, and the subscriptions they keep to the game's events. Called
  once, from start-up (zoxMorvane::RegisterGame), never before main.
*/
namespace zoxMorvane {

void RegisterMenus();

}
