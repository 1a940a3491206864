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

void CheckLoopThread(const LoopThreadQuery* loop, const SourceLocation& where) {
  if (loop && !loop->IsLoopThread()) ThreadCheckFailed("called off the loop's thread", where);
}

}  // namespace thread_check_internal

}  // namespace platform
