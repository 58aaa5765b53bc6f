// The desktop's command line as a shell script sees it: what --help and --version print and
// where, and the exit status of a command line it cannot follow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_system_disk.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

struct CommandLineCase {
  const char* name;
  std::string arguments;
  int status;
  bool usageOnOutput;  // the usage on standard output (asked for), else on standard error
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CommandLine : public tb::test::TempSystemDisk,
                    public ::testing::WithParamInterface<CommandLineCase> {
 protected:
  void SetUp() override {
    TempSystemDisk::SetUp();
    unsetenv("DISPLAY");  // a case that went on past its options would print, not open a window
    unsetenv("WAYLAND_DISPLAY");
  }

  Outcome Desktop(const std::string& arguments) {
    std::filesystem::path out = root() / "out.txt", err = root() / "err.txt";
    std::string command = std::string("'") + VANTOREL_BINARY_DIR + "/desktop/vantorel-desktop' " +
                          arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    Outcome run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }
};

TEST_F(CommandLine, VersionPrintsTheBuildsVersionAlone) {
  Outcome run = Desktop("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("vantorel-desktop ") + VANTOREL_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

// The version is the build's one: the plug-in's bundle says the same as the program.
TEST(BuildVersion, ThePlugInsBundleCarriesTheProgramsVersion) {
  std::string info = ReadFile(tb::test::BuiltBundle() / "Contents" / "Info.plist");
  for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
    EXPECT_THAT(info, HasSubstr(std::string("<key>") + key + "</key>\n\t<string>" +
                                VANTOREL_VERSION + "</string>"));
  }
}

TEST_P(CommandLine, UsageAndExitStatus) {
  Outcome run = Desktop(GetParam().arguments);
  EXPECT_EQ(run.status, GetParam().status);
  const std::string& usage = GetParam().usageOnOutput ? run.out : run.err;
  const std::string& other = GetParam().usageOnOutput ? run.err : run.out;
  EXPECT_THAT(usage, StartsWith("usage: vantorel-desktop "));
  EXPECT_THAT(usage, HasSubstr("--menu-service"));  // the whole usage, not its first line
  EXPECT_EQ(other, "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(CommandLineCase{"Help", "--help", 0, true},
                      CommandLineCase{"HelpAfterOtherOptions", "--print --strict --help", 0, true},
                      CommandLineCase{"UnknownOption", "--frobnicate", 2, false},
                      CommandLineCase{"UnknownShortOption", "-x /tmp", 2, false},
                      CommandLineCase{"PopUpWithoutFolders", "--popup", 2, false},
                      CommandLineCase{"OnDemandWithoutHeadless", "--on-demand", 2, false},
                      CommandLineCase{"ScriptWithFolders", "--script - /tmp", 2, false},
                      CommandLineCase{"ScriptWithoutItsFile", "--script", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
