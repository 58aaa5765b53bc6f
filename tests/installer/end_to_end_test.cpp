// The built Installer.app, run from the distribution folder under the script driver, installs
// the plug-in for the desktop's Contextual Menu Manager and removes it again.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include <Processes.h>
#include "finder/finder_requests.h"
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Ran {
  std::string output;
  int status = -1;
};

Ran Capture(const std::string& command) {
  Ran run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

class EndToEnd : public InstallerTest {
 protected:
  void TearDown() override {
    // The Finder this test started, by its id, or the one the installer had started for it.
    ProcessSerialNumber finder;
    pid_t pid = headless_;
    if (!pid && FindFinderProcess(&finder)) GetProcessPID(&finder, &pid);
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (headless_) waitpid(headless_, nullptr, 0);
      for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) usleep(10000);
    }
    InstallerTest::TearDown();
  }

  // `vantorel-desktop --headless`, until it takes Apple events.
  void StartHeadlessFinder() {
    std::string program = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
    headless_ = fork();
    if (headless_ == 0) {
      execl(program.c_str(), program.c_str(), "--headless", static_cast<char*>(nullptr));
      _exit(127);
    }
    ProcessSerialNumber finder;
    for (int i = 0; i < 500 && !FindFinderProcess(&finder); ++i) usleep(10000);
    ASSERT_TRUE(FindFinderProcess(&finder));
  }

  // Runs the distribution's Installer.app (or the one in `distribution`) with the script.
  Ran Installer(const std::string& script, const fs::path& distribution = VANTOREL_DISTRIBUTION,
                const std::string& environment = "") {
    fs::path file = root() / "installer-script.txt";
    tb::test::WriteText(file, script);
    fs::path app = distribution / "Installer.app/Contents/MacOS/Installer";
    // The distribution carries no desktop: the Finder service it starts when none runs is the
    // built one (a person's is the installed one, on the PATH).
    std::string finder = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
    return Capture(environment + " VANTOREL_FINDER_SERVICE=" + Quote(finder) +
                   " VANTOREL_DRIVER=script VANTOREL_SCRIPT=" + Quote(file) + " " + Quote(app));
  }

  // The desktop's contextual menu for a folder, with the installed plug-ins loaded.
  Ran ContextMenu() {
    fs::create_directories(disk() / "Work");
    fs::path file = root() / "desktop-script.txt";
    tb::test::WriteText(file, "click \"" + (disk() / "Work").string() + "\"\n");
    std::string desktop = std::string(VANTOREL_BINARY_DIR) + "/desktop/vantorel-desktop";
    return Capture("VANTOREL_LAUNCHER=journal " + Quote(desktop) + " --script " + Quote(file));
  }

  void InstallThenRemove() {
    fs::path installed = target() / "Vantorel.plugin";
    Ran install = Installer(
        "show \"Vantorel Installer\"\nmenu Install Install\nwindows\n"
        "click \"Installation Complete\" \"Quit\"\n");
    EXPECT_EQ(install.status, 0) << install.output;
    EXPECT_THAT(install.output, HasSubstr("QVr1:1 checkbox \"\": value 1, active"));
    EXPECT_THAT(install.output, HasSubstr("\"Installation Complete\" visible"));
    EXPECT_THAT(install.output, Not(HasSubstr("error:")));
    EXPECT_TRUE(fs::is_regular_file(installed / "Contents/MacOS/Vantorel"));

    Ran menu = ContextMenu();
    EXPECT_THAT(menu.output, HasSubstr("plug-in com.quobrin.vantorel"));
    // The plug-in's own item heads the contextual menu.
    EXPECT_THAT(menu.output, HasSubstr("menu:\n  1 \"Vantorel\\0\"  >\n"));

    Ran remove = Installer("menu Install Remove\nwindows\nclick \"Removal Complete\" \"Quit\"\n");
    EXPECT_THAT(remove.output, HasSubstr("\"Removal Complete\" visible"));
    EXPECT_THAT(remove.output, Not(HasSubstr("error:")));
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_THAT(ContextMenu().output, Not(HasSubstr("plug-in com.quobrin.vantorel")));
  }

  // The archive unpacked in a fresh folder; returns the distribution folder in it.
  fs::path Unpack() {
    fs::path unpacked = root() / "unpacked";
    fs::create_directories(unpacked);
    std::string leaf = fs::path(VANTOREL_DISTRIBUTION).filename().string();
    fs::path archive = fs::path(VANTOREL_BINARY_DIR) / (leaf + ".tar.gz");
    EXPECT_EQ(Capture("tar -xzf " + Quote(archive) + " -C " + Quote(unpacked)).status, 0);
    return unpacked / leaf;
  }

  // A shell command run in `folder` as on a machine with nothing of the project installed: no
  // Finder service named, none on the PATH.
  static Ran OnABareMachine(const std::string& command, const fs::path& folder) {
    return Capture("cd " + Quote(folder) +
                   " && env -u VANTOREL_FINDER_SERVICE PATH=/usr/bin:/bin sh -c " + Quote(command));
  }

  pid_t headless_ = 0;
};

// The lines of a document's example that make the Installer's script and run it.
std::string ExampleScript(const fs::path& document) {
  auto bytes = tb::test::ReadBytes(document);
  std::string text(bytes.begin(), bytes.end()), lines, line;
  std::stringstream in(text);
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    line = line.substr(start);
    if (line.starts_with("printf 'menu Install") || line.starts_with("VANTOREL_DRIVER=script")) {
      lines += line + "\n";
    }
  }
  return lines;
}

TEST_F(EndToEnd, InstallsForTheContextualMenuManagerAndRemovesWithARunningFinder) {
  StartHeadlessFinder();
  InstallThenRemove();
  EXPECT_THAT(Journal(2), ::testing::Contains(HasSubstr("trash ")));
}

TEST_F(EndToEnd, WithNoFinderRunningTheFinderServiceIsStartedFirst) {
  ProcessSerialNumber finder;
  ASSERT_FALSE(FindFinderProcess(&finder));
  InstallThenRemove();
  EXPECT_TRUE(FindFinderProcess(&finder));
}

// The archive unpacked anywhere runs on the toolbox it carries, not on the build's.
TEST_F(EndToEnd, TheArchiveUnpackedElsewhereRunsOnItsOwnToolbox) {
  fs::path unpacked = root() / "unpacked";
  fs::create_directories(unpacked);
  std::string leaf = fs::path(VANTOREL_DISTRIBUTION).filename().string();
  fs::path archive = fs::path(VANTOREL_BINARY_DIR) / (leaf + ".tar.gz");
  ASSERT_EQ(Capture("tar -xzf " + Quote(archive) + " -C " + Quote(unpacked)).status, 0);
  fs::path distribution = unpacked / leaf;
  Ran ran =
      Installer("windows\nmenu Installer \"Quit Installer\"\n", distribution, "LD_DEBUG=libs");
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_THAT(ran.output, HasSubstr("\"Vantorel Installer\" visible"));
  EXPECT_THAT(ran.output, HasSubstr("calling init: " + distribution.string() +
                                    "/Installer.app/Contents/MacOS/../Frameworks/"
                                    "libvantorel-toolbox.so"));
}

// Unpacked where nothing else of the project is, the archive installs and removes the plug-in
// with the Finder service it carries.
TEST_F(EndToEnd, TheArchiveInstallsAndRemovesOnItsOwn) {
  ProcessSerialNumber finder;
  ASSERT_FALSE(FindFinderProcess(&finder));
  fs::path distribution = Unpack();
  fs::path script = root() / "script.txt";
  fs::path installer = distribution / "Installer.app/Contents/MacOS/Installer";
  std::string run =
      "VANTOREL_DRIVER=script VANTOREL_SCRIPT=" + Quote(script) + " " + Quote(installer);
  tb::test::WriteText(script, "menu Install Install\nwindows\n");
  Ran install = OnABareMachine(run, root());
  EXPECT_THAT(install.output, HasSubstr("\"Installation Complete\" visible")) << install.output;
  EXPECT_TRUE(fs::is_regular_file(target() / "Vantorel.plugin/Contents/MacOS/Vantorel"));
  ASSERT_TRUE(FindFinderProcess(&finder));
  pid_t pid = 0;
  GetProcessPID(&finder, &pid);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"),
            distribution / "Installer.app/Contents/Helpers/vantorel-desktop");

  tb::test::WriteText(script, "menu Install Remove\nwindows\n");
  Ran remove = OnABareMachine(run, root());
  EXPECT_THAT(remove.output, HasSubstr("\"Removal Complete\" visible")) << remove.output;
  EXPECT_FALSE(fs::exists(target() / "Vantorel.plugin"));
}

TEST_F(EndToEnd, AFinderServiceThatCannotStartShowsTheFailure) {
  fs::path distribution = Unpack();
  fs::remove(distribution / "Installer.app/Contents/Helpers/vantorel-desktop");
  fs::path script = root() / "script.txt";
  tb::test::WriteText(script, "menu Install Install\nshow \"Installation Failed\"\n");
  Ran install = OnABareMachine("VANTOREL_DRIVER=script VANTOREL_SCRIPT=" + Quote(script) + " " +
                                   Quote(distribution / "Installer.app/Contents/MacOS/Installer"),
                               root());
  EXPECT_THAT(install.output, HasSubstr("window 1 \"Installation Failed\": visible"));
  EXPECT_THAT(install.output, HasSubstr("QVr1:21 statictext \"No Finder runs"));
  EXPECT_FALSE(fs::exists(target() / "Vantorel.plugin"));
}

TEST_F(EndToEnd, NoShippedBinaryNamesABuildFolder) {
  fs::path distribution = Unpack();
  int binaries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(distribution)) {
    if (!entry.is_regular_file()) continue;
    auto bytes = tb::test::ReadBytes(entry.path());
    if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) !=
                                "\x7f"
                                "ELF")
      continue;
    ++binaries;
    Ran dynamic = Capture("readelf -d " + Quote(entry.path()));
    EXPECT_EQ(dynamic.status, 0);
    EXPECT_THAT(dynamic.output, Not(HasSubstr(VANTOREL_BINARY_DIR))) << entry.path();
    EXPECT_THAT(dynamic.output, Not(HasSubstr(VANTOREL_SOURCE_DIR))) << entry.path();
  }
  // The Installer, its toolbox, GTK driver, Finder and the Finder's core; the plug-in.
  EXPECT_EQ(binaries, 6);
}

// The examples of the archive's README and of the project's README run as written.
TEST_F(EndToEnd, TheReadmeExamplesInstall) {
  fs::path distribution = Unpack();
  struct Example {
    fs::path document;
    fs::path runIn;
  };
  for (const Example& example :
       {Example{distribution / "README", distribution},
        Example{fs::path(VANTOREL_SOURCE_DIR) / "README.md", distribution.parent_path()}}) {
    fs::remove_all(target() / "Vantorel.plugin");
    std::string script = ExampleScript(example.document);
    ASSERT_THAT(script, HasSubstr("VANTOREL_SCRIPT")) << example.document;
    fs::path file = root() / "example.sh";
    tb::test::WriteText(file, script);
    Ran ran = OnABareMachine("sh " + Quote(file), example.runIn);
    EXPECT_EQ(ran.status, 0) << example.document << ran.output;
    EXPECT_THAT(ran.output, Not(HasSubstr("error:"))) << example.document << ran.output;
    EXPECT_TRUE(fs::is_regular_file(target() / "Vantorel.plugin/Contents/MacOS/Vantorel"))
        << example.document;
  }
}

TEST_F(EndToEnd, MenusAreDisabledWhileAWindowIsPresented) {
  Ran about = Installer(
      "menu Installer \"About Vantorel Installer\"\nmenu Install Install\n"
      "key cmd+i\nmenus\nclick \"About Vantorel Installer\" \"OK\"\nmenus\nmenu Installer \"Quit "
      "Installer\"\n");
  EXPECT_EQ(about.status, 0) << about.output;
  EXPECT_THAT(about.output, HasSubstr("error: line 2: \"Install\" is disabled"));
  EXPECT_THAT(about.output, HasSubstr("menu \"Install\" (disabled)"));
  EXPECT_THAT(about.output, HasSubstr("menu \"Install\"\n  \"Install\" cmd+I\n"));
  EXPECT_THAT(about.output, Not(HasSubstr("end of script")));  // Quit came first
  EXPECT_FALSE(fs::exists(target() / "Vantorel.plugin"));
}

}  // namespace
}  // namespace installer_test
