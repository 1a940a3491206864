// QZASync: restarts the program named by "/exe=<path>;" once it has ended.

#include <cstdio>
#include <thread>

#include "platform/programs.h"
#include "standins/qzasync/sync_program.h"

int main(int argc, char** argv) {
  // Leaves out argv[0], the program's own name. The running check and the wait times keep their
  // SyncSteps defaults.
  std::vector<std::string> args(argv + 1, argv + argc);
  qzasync::SyncSteps steps;
  steps.start = [](const std::filesystem::path& program, std::string* error) {
    return platform::StartProgram(program, {}, error);
  };
  steps.sleep = [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); };
  std::string error;
  const qzasync::SyncResult result = qzasync::RunSync(args, steps, &error);
  if (result != qzasync::kStarted) std::fprintf(stderr, "QZASync: %s\n", error.c_str());
  // The SyncResult values serve directly as exit codes, so renumbering them changes what the
  // caller sees.
  return result;
}
