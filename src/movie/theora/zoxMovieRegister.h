#pragma once
/*
  The movie library's registration call, made from start-up: the Theora
  player becomes the engine's movie player (zox::cMoviePlayer).
*/
namespace zoxMovie {

void Register();

}
