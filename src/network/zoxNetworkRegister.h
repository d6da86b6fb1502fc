#pragma once
/*
  The network library's registration call, made from start-up: the
  session (zoxNetwork::cNet, unless one is installed already), the network
  rules' query of the console variables, and the peer transport the online
  services make when they start.

  Threads: main thread, before any other starts.
*/
namespace zoxNet {

void Register();

// The parts, each beside what it installs.
void RegisterSession();
void RegisterCvarQuery();
void RegisterPeerTransport();

}
