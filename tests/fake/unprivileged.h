#pragma once
// Runs part of a test as an ordinary user.  Root ignores file modes, so a
// test of a read-only file or directory means something only when the code
// under test runs without root's rights: as root the body runs in a forked
// child that has become user and group 65534 ("nobody"); as any other user it
// runs in a forked child unchanged.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vorda::test {

inline constexpr uid_t kUnprivilegedId = 65534;

// The body's result as the child's exit code (99 when it threw, 98 when the
// rights could not be given up).  Files the body must reach should belong
// to kUnprivilegedId (chown them first when root).
inline int RunUnprivileged(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                           setuid(kUnprivilegedId) != 0))
      _exit(98);
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands a path to the user the body runs as (nothing to do unless root).
inline void GiveToUnprivileged(const char* path) {
  if (geteuid() == 0) (void)!chown(path, kUnprivilegedId, kUnprivilegedId);
}

}  // namespace vorda::test
