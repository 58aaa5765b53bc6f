// A temporary system disk with the built plug-in installed and a private session bus that starts
// the built menu service on demand, as a person's session would. The service's Finder records
// what it would open (VANTOREL_LAUNCHER=journal) in a journal the test reads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "menu_client.h"
#include "tests/support/installed_packages.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_system_disk.h"

namespace tb::test {

class MenuServiceFixture : public TempSystemDisk {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    namespace fs = std::filesystem;
    fs::path plugins = disk() / "Library" / "Contextual Menu Items";
    fs::create_directories(plugins);
    if (TestingInstalledPackages()) {
      unsetenv("VANTOREL_SYSTEM_PLUGIN_FOLDER");  // the package's plug-in, for every user
    } else {
      fs::copy(BuiltBundle(), plugins / "Vantorel.plugin", fs::copy_options::recursive);
    }
    folder_ = disk() / "Users" / "Shared" / "Work";
    fs::create_directories(folder_);
    setenv("VANTOREL_LAUNCHER", "journal", 1);
    setenv("VANTOREL_FINDER_JOURNAL", journal().c_str(), 1);
    setenv("VANTOREL_MENU_IDLE_SECONDS", "60", 1);
    // Nothing of the person's own settings is read or written.
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root() / "cache").c_str(), 1);
  }
  void TearDown() override {
    client_.reset();
    bus_.Stop();
    TempSystemDisk::TearDown();
  }

  // Starts the bus with the environment as it stands; the service inherits it. Services of
  // `moreServices` can be started too (the accessibility bus, say).
  void StartBus(const std::vector<std::filesystem::path>& moreServices = {}) {
    std::vector<std::filesystem::path> services = {
        TestingInstalledPackages()
            ? std::filesystem::path("/usr/share/dbus-1/services")
            : std::filesystem::path(VANTOREL_BINARY_DIR) / "dbus-1" / "services"};
    services.insert(services.end(), moreServices.begin(), moreServices.end());
    std::string why = bus_.Start(root() / "bus", services);
    if (!why.empty()) GTEST_SKIP() << "no session bus: " << why;
    // Generous: a sanitized service on a loaded machine; the file managers' 200 ms is tested
    // on its own.
    client_ = std::make_unique<vantorel::hosts::MenuClient>(bus_.connection(), 20000);
  }

  std::filesystem::path journal() const { return root() / "journal"; }
  std::vector<std::string> JournalLines() const {
    std::vector<std::string> lines;
    std::ifstream in(journal());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits (a minute at most) until the journal holds the line.
  bool JournalGets(const std::string& line) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& l : JournalLines())
        if (l == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  pid_t ServicePid() { return bus_.OwnerPid("org.vantorel.Menus"); }
  // Waits (30 s at most) until the service's process (0: none) is one `wanted` accepts.
  template <typename Wanted>
  bool ServiceBecomes(Wanted wanted) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!wanted(ServicePid())) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The item labelled `text` (without mnemonics) among `item`'s children, or nullptr.
  static const vantorel::hosts::MenuItem* Child(const vantorel::hosts::MenuItem& item,
                                                const std::string& text) {
    for (const auto& child : item.children)
      if (vantorel::hosts::PlainLabel(child.label) == text) return &child;
    return nullptr;
  }

  // Chooses item `id` of `root`, the menu read for `question`, as an extension does (by its
  // question and its steps), waiting until the service carried it out or refused.
  bool ChooseIn(const vantorel::hosts::Question& question, const vantorel::hosts::MenuItem& root,
                int32_t id, uint32_t modifiers, std::string* why = nullptr) {
    return client_->ChooseAndWait(question, vantorel::hosts::StepsTo(root, id), modifiers, why);
  }

  SessionBus bus_;
  std::unique_ptr<vantorel::hosts::MenuClient> client_;
  std::filesystem::path folder_;
};

}  // namespace tb::test
