#pragma once
/*
  zoxPickupSnapshots: every pickup bound in the network object table
  (zoxNetworkObjectPool) announced, to one machine (a joining one) or to
  all, so that a machine that joins late sees the pickups already placed.

  Threads: game thread.
*/
#include <cstdint>

namespace zoxPickupSnapshots {
void SendTo(int32_t node);
void SendToAll();
}
