// The process-wide shell-command runner behind ttu::osl::RunShellCommand.
// The runner is copied out under a lock so a command never runs while the
// lock is held.
#include "osl/shell.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace ttu::osl {
namespace {

int SystemRunner(const char *command) { return std::system(command); }

std::mutex &RunnerLock() {
  static std::mutex m;
  return m;
}

ShellRunner &Runner() {
  static ShellRunner r = SystemRunner;
  return r;
}

}  // namespace

ShellRunner SetShellRunner(ShellRunner r) {
  if (!r) r = SystemRunner;
  std::lock_guard<std::mutex> lock(RunnerLock());
  return std::exchange(Runner(), std::move(r));
}

int RunShellCommand(const char *command) {
  ShellRunner r;
  {
    std::lock_guard<std::mutex> lock(RunnerLock());
    r = Runner();
  }
  return r(command);
}

}  // namespace ttu::osl
