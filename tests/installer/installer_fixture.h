// A temporary system disk, the plug-in bundle beside this test's Installer.app, the desktop's
// Finder service answering in a child process (with its journal in a file), and the installer
// started as its main does, up to its event loop.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <Controls.h>
#include <HostProcesses.h>
#include <MacWindows.h>
#include "desktop/finder_service/finder.h"
#include "installer/installer.h"
#include "tests/support/serving_child.h"
#include "tests/support/temp_system_disk.h"

namespace installer_test {

namespace fs = std::filesystem;

class InstallerTest : public tb::test::TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);  // a private Trash
    setenv("VANTOREL_FINDER_JOURNAL", journal().c_str(), 1);
    const char* layout = getenv("VANTOREL_INSTALLER_LAYOUT");
    ASSERT_NE(layout, nullptr);
    dist_ = layout;
    std::error_code error;
    fs::remove_all(source(), error);
    fs::copy(tb::test::BuiltBundle(), source(), fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
  }
  void TearDown() override {
    finder_.Stop();
    std::error_code error;
    fs::remove_all(source(), error);
    fs::remove_all(dist_ / "Moved.plugin", error);
    TempSystemDisk::TearDown();
  }

  // The Finder service, in a child that registers as the Finder.
  void StartFinder() {
    ASSERT_EQ(finder_.Start([] {
      if (tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0) != noErr) return 1;
      return desktop::finder::InstallHandlers() == noErr ? 0 : 2;
    }),
              0);
  }

 public:
  fs::path source() const { return dist_ / "Vantorel.plugin"; }
  fs::path target() const { return disk() / "Library" / "Contextual Menu Items"; }
  fs::path journal() const { return root() / "finder-journal.txt"; }

  // The journal's lines, once it has `count` of them or a few seconds have passed.
  std::vector<std::string> Journal(size_t count = 0) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
      lines.clear();
      std::string text;
      auto bytes = tb::test::ReadBytes(journal());
      for (unsigned char c : bytes) {
        if (c == '\n') {
          lines.push_back(text);
          text.clear();
        } else {
          text += static_cast<char>(c);
        }
      }
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  static bool Active() {
    return IsControlActive(gCheck) && IsControlActive(gIcon) && IsControlActive(gTextField);
  }
  static bool Inactive() {
    return !IsControlActive(gCheck) && !IsControlActive(gIcon) && !IsControlActive(gTextField);
  }

 protected:
  fs::path dist_;
  tb::test::ServingChild finder_;
};

}  // namespace installer_test
