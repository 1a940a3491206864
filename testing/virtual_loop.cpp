/*
 * Saves the earlier default clock before installing its own, so fixtures that overlap must end in
 * reverse order.
 */
#include "testing/virtual_loop.h"

namespace tavu_testing {

VirtualLoop::VirtualLoop(platform::SystemTime start)
    : clock_(start), previous_default_(&platform::DefaultClock()), loop_(clock_) {
  platform::SetDefaultClock(&clock_);
}

VirtualLoop::~VirtualLoop() { platform::SetDefaultClock(previous_default_); }

}  // namespace tavu_testing
