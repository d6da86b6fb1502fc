#pragma once
/*
  The core library's registration call, made from start-up after the
  platform's: the console open to prints, the base folder's provider and
  the developer setting for the platform's queries, the parser's file hooks
  into mcpp, the action query of the command registry, and the program's
  statistics groups (so that `stat` lists them all).

  Threads: main thread, before any other starts.
*/
namespace zoxCore {

void Register();

// The parts, each beside what it installs.
void RegisterConsole();
void RegisterEngineCvars();
void RegisterParser();
void RegisterActionQuery();
void RegisterStatGroups();

}
