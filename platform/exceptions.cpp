/*
 * Turns a caught exception into text and passes it to one process-wide handler, or to stderr when
 * none is installed. The handler is swapped and copied under g_handler_mutex.
 */
#include "platform/exceptions.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex g_handler_mutex;  // guards g_handler
ExceptionHandler g_handler;

}  // namespace

std::string DescribeException(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void SetExceptionHandler(ExceptionHandler handler) {
  std::scoped_lock lock(g_handler_mutex);
  g_handler = std::move(handler);
}

void ReportException(std::string_view where, std::exception_ptr error) noexcept {
  try {
    // Rethrowing a null pointer is undefined, so null gets its own text.
    const std::string what = error ? DescribeException(error) : std::string("no exception");
    // The copy is called after the lock is released, so a handler may itself call
    // SetExceptionHandler or ReportException without deadlock.
    ExceptionHandler handler;
    {
      std::scoped_lock lock(g_handler_mutex);
      handler = g_handler;
    }
    if (handler) {
      handler(where, what);
      return;
    }
    std::fprintf(stderr, "Exception|%.*s|%s\n", static_cast<int>(where.size()), where.data(), what.c_str());
  } catch (...) {
    std::fputs("Exception|a handler failed while reporting an exception\n", stderr);
  }
}

}  // namespace platform
