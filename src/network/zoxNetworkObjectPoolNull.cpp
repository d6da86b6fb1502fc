// Stands in for the network object table until the network game exists: no
// object ever gets a network id, so the table is always empty.
#include "network/zoxNetworkObjectPool.h"

void zoxNetworkObjectPool::DrainPool() {}
