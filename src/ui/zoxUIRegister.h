#pragma once
/*
  The UI layer's registration call, made from start-up: its widget classes
  queued for zoxUI::Init, which hands them to the toolkit (the game's menus
  queue theirs in zoxMorvane::RegisterMenus).

  Threads: main thread, before any other starts.
*/
namespace zoxUI {

void Register();

}
