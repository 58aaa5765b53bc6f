// An Xvfb of the test's own. The server picks a free display number itself (-displayfd), so
// tests started at the same moment never share one.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace screentest {

class Xvfb {
 public:
  // The display (":N"), or "" when the server could not start.
  std::string Start() {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number arrives once the server listens; end of file means it ended instead, and a
    // server that says nothing in a minute is taken as one that will not start.
    std::string number;
    char c = 0;
    pollfd ready{fds[0], POLLIN, 0};
    while (poll(&ready, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
      number.push_back(c);
    close(fds[0]);
    if (number.empty() || c != '\n') {
      Stop();
      return "";
    }
    return ":" + number;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  pid_t pid() const { return pid_; }
  ~Xvfb() { Stop(); }

 private:
  pid_t pid_ = 0;
};

}  // namespace screentest
