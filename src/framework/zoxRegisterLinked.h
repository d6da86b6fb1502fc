#pragma once
/*
  zox::RegisterLinked: the registration calls of every library a program
  links, lowest first, written by the build for each program, the game's
  among them (cmake/Zox.cmake, zox_link_engine). A program's main calls it
  before it uses any service.
*/
namespace zox {

void RegisterLinked();

}
