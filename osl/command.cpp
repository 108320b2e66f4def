// mysystem: runs a command line through /bin/sh in a child process and
// captures its standard output into the caller's buffer.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ttuapp/osl.h"

extern "C" int mysystem(const char *command, char *output, int size) {
  if (output && size > 0) std::memset(output, 0, static_cast<size_t>(size));

  // Close-on-exec keeps the pipe out of children that other threads start
  // meanwhile; a stray copy of the write end would hold off end-of-output.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;

  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // Child: async-signal-safe calls only until exec.
    close(fds[0]);
    if (fds[1] != STDOUT_FILENO) {
      if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
      close(fds[1]);
    } else if (fcntl(STDOUT_FILENO, F_SETFD, 0) != 0) {
      _exit(127);
    }
    execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
    _exit(127);
  }

  close(fds[1]);
  int filled = 0;
  while (output && filled < size) {
    const ssize_t n = read(fds[0], output + filled, static_cast<size_t>(size - filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<int>(n);
  }
  close(fds[0]);

  pid_t waited;
  do {
    waited = waitpid(pid, nullptr, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid ? 0 : -1;
}
