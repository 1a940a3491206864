#pragma once
// How many changes of data that windows show the process has seen so far: every message sent
// through a manager, every delivery of the application buses, and data changed in place without
// either (a stock's ticks) call NoteDataChange. A periodic repaint compares the count with the
// count of its last pass and skips a pass when it has not moved. Any thread; a pass that races a
// change sees the moved count on its next tick.

#include <cstdint>

namespace platform {

uint64_t DataChangeCount();
void NoteDataChange();

}  // namespace platform
