#include "core/zoxEngine.h"

// Constant-initialised: the engine object's static constructor may set it
// before this file's turn.
constinit zoxEngine* zox::cEngine = nullptr;
