#pragma once
// The start of the HTS-mode engine: the program calls it once at start-up on the user-interface
// thread (tests call it too). It keeps the command line for the run parameters and creates the
// engine's binding, DSO id table and request queue, whose timers run on that thread's loop from
// then on. Nothing here starts a login.

#include <string>
#include <vector>

namespace Hts {

void StartEngine(std::vector<std::string> AParams);

}  // namespace Hts
