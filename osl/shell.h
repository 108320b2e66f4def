// Replaceable shell-command runner used by the clock setter. The default
// hands the command line to the C library's system(); tests install a
// recorder so they never touch the machine's clock.
#pragma once

#include <functional>

namespace ttu::osl {

using ShellRunner = std::function<int(const char *)>;

// Installs r and returns the runner it replaces. An empty r restores the
// default system() runner.
ShellRunner SetShellRunner(ShellRunner r);

// Runs one command line through the installed runner and returns its status.
int RunShellCommand(const char *command);

}  // namespace ttu::osl
