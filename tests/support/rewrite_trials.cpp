/*
 * Runs rewrites of stored data under faults in forked children, so the test process itself is
 * never limited or killed. RunWithFileSizeLimit passes the step's OSErr back over a pipe from a
 * child under RLIMIT_FSIZE. RunKillTrials first times three whole rewrites, then kills rewrites at
 * random moments within that span and sorts what is stored into old, new or corrupt. Hex, Ascii,
 * Zeros and Concat build the expected byte vectors.
 */
#include "tests/support/rewrite_trials.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace tb::test {

OSErr RunWithFileSizeLimit(unsigned long limit, const std::function<OSErr()>& step) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 1;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    struct rlimit rl = {limit, limit};
    // If setrlimit fails the step never runs and 1 is reported.
    OSErr result = setrlimit(RLIMIT_FSIZE, &rl) == 0 ? step() : OSErr{1};
    (void)!write(pipeFds[1], &result, sizeof result);
    _exit(0);
  }
  close(pipeFds[1]);
  OSErr result = 1;
  // A child that dies before writing closes the pipe, so read returns 0 and the result is 1.
  if (pid < 0 || read(pipeFds[0], &result, sizeof result) != sizeof result) result = 1;
  close(pipeFds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return result;
}

int KillTrialCount() {
  const char* text = std::getenv("VANTOREL_KILL_TRIALS");
  // atoi gives 0 for text that is not a number, so "abc", "0" or "-3" all give 50, while "200"
  // gives 200.
  int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 50;
}

namespace {

using Clock = std::chrono::steady_clock;

pid_t StartChild(const std::function<void()>& run) {
  pid_t pid = fork();
  if (pid == 0) {
    run();
    _exit(0);  // no exit handlers: the test process's state is the parent's
  }
  return pid;
}

}  // namespace

KillTally RunKillTrials(const Rewrite& rewrite) {
  // How long a whole rewrite takes, fork included: the kills are spread over that.
  Clock::duration longest{};
  for (int i = 0; i < 3; ++i) {
    rewrite.restore();
    auto start = Clock::now();
    pid_t pid = StartChild(rewrite.run);
    waitpid(pid, nullptr, 0);
    longest = std::max(longest, Clock::now() - start);
  }
  auto window = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
  // Adds 20% and 1 microsecond: 5000 becomes 6001, and a rewrite measured at 0 still gets a window
  // of 1.
  window = window + window / 5 + 1;

  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<long> delay(0, static_cast<long>(window));
  KillTally tally;
  for (int i = KillTrialCount(); i > 0; --i) {
    rewrite.restore();
    pid_t pid = StartChild(rewrite.run);
    // A failed fork counts no trial, so trials can end below KillTrialCount.
    if (pid < 0) continue;
    // A delay past the rewrite's end finds it finished, which counts as new.
    usleep(static_cast<useconds_t>(delay(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto stored = rewrite.stored();
    ++tally.trials;
    // Old is tested first, so when both contents are equal every intact trial counts as old.
    if (stored == rewrite.oldBytes) {
      ++tally.old;
    } else if (stored == rewrite.newBytes) {
      ++tally.fresh;
    } else {
      ++tally.corrupt;
    }
  }
  std::printf("kill-trials: %s %d %d %d %d\n", rewrite.format.c_str(), tally.trials, tally.old,
              tally.fresh, tally.corrupt);
  std::fflush(stdout);
  return tally;
}

void RemoveTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // The marker may appear anywhere in the name.
    if (entry.path().filename().string().find(".vtmp-") != std::string::npos) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace tb::test

namespace tb::test {

std::vector<unsigned char> Hex(const char* text) {
  std::vector<unsigned char> out;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    // Any character that is not a hexadecimal digit is skipped, and digits pair up high nibble
    // first: "0a 1F" gives {0x0a, 0x1f}, while "abc" gives {0xab} and drops the odd c.
    int v = std::isxdigit(static_cast<unsigned char>(*p))
                ? (std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                : std::tolower(*p) - 'a' + 10)
                : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::vector<unsigned char> Ascii(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<unsigned char> Zeros(size_t count) {
  return std::vector<unsigned char>(count, 0);
}

std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace tb::test
