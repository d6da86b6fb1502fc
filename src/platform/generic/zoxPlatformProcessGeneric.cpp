/*
 * Points zoxPlatform::cProcess at the process service that starts nothing.
 */
#include "platform/generic/zoxPlatformProcessGeneric.h"

namespace {
// Constant-initialised, so static constructors elsewhere may already use it.
constinit zoxPlatformProcessGeneric g_cProcessGeneric;
}

zoxPlatformProcess* zoxPlatform::cProcess = &g_cProcessGeneric;
