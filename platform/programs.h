#pragma once
// Starting other programs, in place of CreateProcess/ShellExecute: an argument vector handed to
// the program as is (no shell, no PATH search), descriptors other than 0-2 not inherited, signal
// handling reset to the defaults. Every started program is reaped as it ends by the one reaper
// thread (joined at exit), which watches those pids only (a pidfd each), so no zombies accumulate
// and other children (QProcess) are not touched.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `args` (argv[0] is the program's path) and returns without waiting.
// A relative `program` is resolved against ProgramFolder(). On failure (not found, not executable)
// returns false with the reason in `error`. With `pid`, the exit status is kept until
// WaitProgram(pid) collects it; without it, nothing is kept.
bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                  std::string* error = nullptr, int* pid = nullptr);

// Waits until the program started with that pid ends. True with its exit code in `exitCode`
// (128 + signal number when it was killed by a signal); false for a pid that StartProgram did not
// hand out or whose status was already collected.
bool WaitProgram(int pid, int* exitCode = nullptr);

// How long this process has run: from the start the kernel recorded for it until now, in whole
// clock ticks (10 ms on most systems); zero when that record cannot be read.
std::chrono::milliseconds ThisProcessAge();

}  // namespace platform
