#pragma once
/*
  The network library's registration call, made from start-up: the
  session (zoxNetwork::cNet, unless one is installed already), the network
  rules' query of the console variables, and the peer transport the online
  services make when they start.

  Threads: main thread, before any other starts.
*/
void zoxNetworkRegister();

// The parts, each beside what it installs.
void zoxNetworkRegisterSession();
void zoxNetworkRegisterCvarQuery();
void zoxNetworkRegisterPeerTransport();
