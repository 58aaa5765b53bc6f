// An Xvfb of the test's own, on a display number drawn at random from a wide range and tried
// until one is free. (With -displayfd alone every server takes the lowest free number, so a test
// got the number of a server that was just ending, whose exit then took the new server's socket
// file away: its clients found no display.)
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace screentest {

class Xvfb {
 public:
  // The display (":N"), or "" when the server could not start.
  std::string Start() {
    std::random_device seed;
    std::mt19937 draw(seed() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> numbers(100, 30000);
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::string display = StartOn(numbers(draw));
      if (!display.empty()) return display;
    }
    return "";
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
  // A server on display `wanted`, which ends at once when another server has that number.
  std::string StartOn(int wanted) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      std::string display = ":" + std::to_string(wanted);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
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

  pid_t pid_ = 0;
};

}  // namespace screentest
