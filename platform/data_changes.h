#pragma once
// How many changes of data that windows show the process has seen so far: every message sent
// through a manager, every delivery of the application buses, and data changed in place without
// either (a stock's ticks) call NoteDataChange. A periodic repaint compares the count with the
// count of its last pass and skips a pass when it has not moved; a pass that found nothing to do
// rests until the count moves (WakeOnDataChange) instead of polling it. Any thread; a pass that
// races a change sees the moved count on its next tick.

#include <cstdint>
#include <functional>

namespace platform {

uint64_t DataChangeCount();
void NoteDataChange();

// Posts `wake` once to the calling thread's loop when the count has moved past `seen`: at once
// when it already has, else at the next change. The wake may come after its owner is gone: bind
// it through the owner's WeakFactory. On a thread with a loop; without one it does nothing.
void WakeOnDataChange(uint64_t seen, std::function<void()> wake);

}  // namespace platform
