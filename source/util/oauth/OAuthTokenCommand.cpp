// RunTokenCommand: posix_spawn of /bin/sh -c COMMAND, the first line of its output.
#include "source/util/oauth/OAuthTokenCommand.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "source/util/file/UniqueFd.hpp"
#include "source/util/oauth/OAuthPrivateFile.hpp"

extern char** environ;

namespace oauth {
namespace {

// Reads until a line end, the end of output, kMaxLine bytes or the deadline.
bool ReadLine(int fd, const Deadline& deadline, std::string* bytes, bool* timedOut) {
  char chunk[1024];
  while (bytes->find('\n') == std::string::npos && bytes->size() <= kMaxLine) {
    pollfd p{fd, POLLIN, 0};
    const int wait = deadline.IsSet() ? deadline.Cap(0) : -1;
    if (deadline.IsSet() && wait < 0) {
      *timedOut = true;
      return false;
    }
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      *timedOut = true;
      return false;
    }
    if (ready < 0) return false;
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// The command's exit, within the deadline (kUnboundedWaitMs without one): a helper that
// prints its token and lingers must not hold the send.
bool WaitForExit(pid_t pid, const Deadline& deadline, int* status) {
  constexpr int kUnboundedWaitMs = 60000;
  const Deadline bound = deadline.IsSet() ? deadline : Deadline::In(kUnboundedWaitMs);
  for (;;) {
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (bound.Expired()) return false;
    ::usleep(2000);
  }
}

}  // namespace

bool RunTokenCommand(const std::string& command, const Deadline& deadline, std::string* line, std::string* failure) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    *failure = "cannot start the token command";
    return false;
  }
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char shell[] = "/bin/sh";
  char dashC[] = "-c";
  std::string text = command;
  char* argv[] = {shell, dashC, &text[0], nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  writeEnd.Reset(-1);
  if (spawned != 0) {
    *failure = "cannot start the token command";
    return false;
  }
  std::string bytes;
  bool timedOut = false;
  const bool read = ReadLine(readEnd.Get(), deadline, &bytes, &timedOut);
  readEnd.Reset(-1);
  int status = 0;
  if (!timedOut && !WaitForExit(pid, deadline, &status)) timedOut = true;
  if (timedOut) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *failure = "the token command did not finish in time";
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *failure = WIFEXITED(status) ? "the token command exited with status " + std::to_string(WEXITSTATUS(status))
                                 : "the token command was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  std::string first = bytes.substr(0, bytes.find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (!read || first.size() > kMaxLine) {
    *failure = "cannot read the token command's output";
    return false;
  }
  if (first.empty()) {
    *failure = "the token command printed no token";
    return false;
  }
  *line = first;
  return true;
}

}  // namespace oauth
