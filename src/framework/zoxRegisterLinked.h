#pragma once
/*
  zox::RegisterLinked: the registration calls of every library a program
  links, lowest first, written by the build for each program but the game
  (cmake/Zox.cmake, zox_link_engine). A program's main calls it before it
  uses any service; the game's own main makes its calls by hand, in order.
*/
namespace zox {

void RegisterLinked();

}
