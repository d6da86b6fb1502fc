#pragma once
/*
  zoxMorvaneVoiceLine: finding the recording of a spoken line. A line is
  "<folder>/<voice>_<code>.wav"; when that file is missing, the numbered
  takes "<voice>_<code>01.wav", "02" ... up to the first gap are the
  candidates and one is picked with zoxRand::Uint(). Localised lines sit under
  the voice language's folder ("localized/fr/" ...).

  Threads: game thread (the answer is built in the caller's buffer, which
  keeps its storage between calls, so a warmed-up game allocates nothing).
*/
class zoxStr;

namespace zoxMorvaneVoiceLine {

// Highest take number looked for.
constexpr int MAX_TAKES = 99;

// out = the path of the line, or "" when neither the line nor a take exists.
// Answers whether one was found.
bool Find(zoxStr& out, const char* folder, const char* voice, const char* code, bool localised);

}
