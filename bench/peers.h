// The peers the toolbox's listings are measured against, on the same folders in the same run
// (beside the plain loop of bench_support.h): `ls -l` run as a process with its output read
// whole from a pipe, and GIO's enumeration with the standard attributes (what GTK file managers
// ask for).
#pragma once

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// Runs a program with its standard output read whole from a pipe (standard error discarded);
// the lines it printed, or 0 when it failed. `usage`, when given, receives what it used.
inline size_t RunToPipe(const std::vector<std::string>& argv,
                        const std::vector<std::pair<std::string, std::string>>& env = {},
                        rusage* usage = nullptr) {
  int out[2];
  if (pipe(out) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  size_t lines = 0;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
  }
  close(out[0]);
  int status = 0;
  rusage used{};
  wait4(child, &status, 0, &used);
  if (usage) *usage = used;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : 0;
}

// `ls -l` on the folder (coreutils, in the run's locale).
inline size_t LsLong(const fs::path& folder) {
  return RunToPipe({"/usr/bin/ls", "-l", folder.string()});
}

// GIO's enumeration of the folder with every standard attribute.
inline size_t GioListing(const fs::path& folder) {
  GFile* file = g_file_new_for_path(folder.c_str());
  GFileEnumerator* entries =
      g_file_enumerate_children(file, "standard::*", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  size_t listed = 0;
  if (entries) {
    while (GFileInfo* info = g_file_enumerator_next_file(entries, nullptr, nullptr)) {
      if (!g_file_info_get_is_hidden(info)) ++listed;
      g_object_unref(info);
    }
    g_object_unref(entries);
  }
  g_object_unref(file);
  return listed;
}

}  // namespace bench
