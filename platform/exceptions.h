#pragma once
// Where exceptions that escape a handler end up: the loop and the message windows catch them and
// report them here. The program installs a handler that logs them (tag "Exception"); the default
// writes one line to stderr.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// `where` names the place that caught it, `what` is the exception's text.
using ExceptionHandler = std::function<void(std::string_view where, std::string_view what)>;

// Installs the handler (an empty one restores the default). Set it before other threads run.
void SetExceptionHandler(ExceptionHandler handler);

// Reports the exception held by `error` to the handler; never throws.
void ReportException(std::string_view where, std::exception_ptr error) noexcept;

// The exception's text ("unknown exception" for one that is no std::exception); never throws.
std::string DescribeException(std::exception_ptr error) noexcept;

// Runs `fn`; an exception from it is reported and swallowed. True when `fn` returned normally.
template <class Fn>
bool RunGuarded(std::string_view where, Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    ReportException(where, std::current_exception());
    return false;
  }
}

}  // namespace platform
