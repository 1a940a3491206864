#pragma once
// The program's shut-down as the units' finalization sees it: once it has begun, every
// registration with the singleton registry is an object created during shut-down (an accessor
// called after its object was freed re-creates it), which is a fault. ResetForTesting ends the
// shut-down. Safe on any thread.

#include <string>
#include <vector>

namespace platform {

void BeginShutdown();
// What was created since BeginShutdown, by the names the registrations gave.
std::vector<std::string> CreatedDuringShutdown();

}  // namespace platform
