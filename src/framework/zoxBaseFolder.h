#pragma once
/*
  The folder that zoxStr::FormatPath and zoxStr::WriteToFile root their paths
  in. The foundation sits below the console variables, so the engine installs a
  provider that answers the base-path setting; until then the working folder
  "." is used. Any thread may read it; the provider is installed once at start.
*/

namespace zoxBaseFolder {

using provider_t = const char* (*)();

// Null restores the working folder. Answers the provider it replaces, so
// that whoever installs one for a while can put the engine's back.
provider_t SetProvider(provider_t provider);
// The provider installed; null while none is (start-up's check asks).
provider_t Provider();
const char* Get();

}
