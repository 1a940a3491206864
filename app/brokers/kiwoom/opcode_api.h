#pragma once
// The binding of the broker's code library (unit OpenApi.Libs.KH.OPCODEAPIDLL): loaded once at
// start-up by absolute path from the control folder, its eight exports bound by name. Nothing in
// the program calls them; the loaded flag says whether the library and all eight were found. The
// library stays loaded until the process ends.

#include <filesystem>

namespace OpenApi::Libs::KH::OPCODEAPIDLL {

inline constexpr const char* kOpCodeApiFile = "libOpCodeAPI.so";

// Loads `folder`/libOpCodeAPI.so unless it is loaded already; true when all eight exports are
// bound. A missing library or export is tolerated (false).
bool LoadOpCodeApi(const std::filesystem::path& folder);
bool IsOpCodeApiLoaded();
// Forgets the library (for tests; the module stays mapped while the process lives).
void ResetOpCodeApiForTesting();

}  // namespace OpenApi::Libs::KH::OPCODEAPIDLL
