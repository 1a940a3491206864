#include "platform/thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ThreadCheckFailed(const char* rule, const SourceLocation& where) {
  std::fprintf(stderr, "%s:%u %s: %s\n", where.file_name(), static_cast<unsigned>(where.line()),
               where.function_name(), rule);
  std::fflush(stderr);
  std::abort();
}

namespace thread_check_internal {

// Without UndefinedBehaviorSanitizer's check of the loop's dynamic type: the loop outlives every
// caller, and the check needs a new descriptor whenever its type cache misses, which a program
// that ran out of descriptors cannot make; the call would then be reported as a fault.
__attribute__((no_sanitize("vptr"))) void CheckLoopThread(const LoopThreadQuery* loop,
                                                          const SourceLocation& where) {
  if (loop && !loop->IsLoopThread()) ThreadCheckFailed("called off the loop's thread", where);
}

}  // namespace thread_check_internal

}  // namespace platform
