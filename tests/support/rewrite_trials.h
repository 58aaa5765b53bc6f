// Faults for tests of rewrites of stored data: a write that fails midway (a file-size limit in
// a forked child) and a writer killed at a random moment.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <MacTypes.h>

namespace tb::test {

// Runs `step` in a forked child in which no write may make a file larger than `limit` bytes
// (the write fails with EFBIG instead); returns the step's result, or 1 when the child died.
OSErr RunWithFileSizeLimit(unsigned long limit, const std::function<OSErr()>& step);

struct KillTally {
  int trials = 0;
  int old = 0;
  int fresh = 0;  // the new content
  int corrupt = 0;
};

// Trials per rewrite: VANTOREL_KILL_TRIALS when set (the campaign script), else a quick 50.
int KillTrialCount();

struct Rewrite {
  std::string format;                                  // the name the campaign's table shows
  std::function<void()> restore;                       // puts the old content back
  std::function<void()> run;                           // the rewrite, in a child
  std::function<std::vector<unsigned char>()> stored;  // what is stored afterwards
  std::vector<unsigned char> oldBytes, newBytes;
};

// Each trial restores the old content, starts the rewrite in a child and kills it with SIGKILL
// after a random delay (spread over a little more than a whole rewrite takes, measured first),
// then compares what is stored with the old and the new content. Prints one line per format
// ("kill-trials: <format> trials old new corrupt") for the campaign script.
KillTally RunKillTrials(const Rewrite& rewrite);

// Removes what killed writers leave behind in `folder`: the File Manager's temporary files.
void RemoveTemporaryFiles(const std::filesystem::path& folder);

}  // namespace tb::test

namespace tb::test {

// Expected bytes written out in a test: hexadecimal pairs, spaces ignored ("00 05 16 07").
std::vector<unsigned char> Hex(const char* text);
// Text as its bytes, and runs of zeros, for the long stretches of stored formats.
std::vector<unsigned char> Ascii(const std::string& text);
std::vector<unsigned char> Zeros(size_t count);
std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts);

}  // namespace tb::test
