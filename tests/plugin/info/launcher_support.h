// A plug-in fixture with the launcher's menus, the launch-items file written byte by byte, and
// the launcher's menus read back as rows (tests/support/menu_rows.h).
#pragma once

#include <string>
#include <vector>

#include <Files.h>
#include <Menus.h>
#include "tests/support/alias_records.h"
#include "tests/support/menu_rows.h"
#include "tests/support/plugin_fixture.h"

namespace tb::test {

class LauncherFixture : public PluginFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  void ShowIcons(bool on);
  // Builds the pop-up menu into gLauncherMenus[1] and returns its rows.
  std::vector<MenuRow> BuildPopUp();
  // The texts of BuildPopUp's rows.
  std::vector<std::string> PopUpTexts();

  // "Launch Items Setting" in the Preferences folder, with exactly these bytes.
  void SetLaunchItems(const std::vector<unsigned char>& bytes);
  std::vector<unsigned char> LaunchItemsBytes();

  // An application bundle (a ".app" folder) at `relative` on the system disk.
  FSSpec MakeApplication(const std::string& relative);
  // An alias file at `relative` to `target`.
  FSSpec MakeAlias(const FSSpec& target, const std::string& relative);
};

// The file's bytes: a big-endian count, then each record as given.
std::vector<unsigned char> LaunchItemsFile(int count,
                                           const std::vector<std::vector<unsigned char>>& records);
// A separator record: length 0.
std::vector<unsigned char> SeparatorRecord();

// The rows' texts, a separator as "---".
std::vector<std::string> TextsOf(const std::vector<MenuRow>& rows);

}  // namespace tb::test
