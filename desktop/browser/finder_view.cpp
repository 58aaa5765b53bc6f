/*
 * Turns the Finder service's callbacks into browser actions. ShowRequestsIn overwrites the open,
 * reveal, update, item-done and open-failed callbacks with lambdas that capture the browser by
 * reference, so the browser must outlive the returned Callbacks. Each delete or copy outcome goes
 * through Show, which re-reads the affected folder and posts OutcomeText's line there. Reason
 * turns the toolbox error codes into short phrases.
 */
#include "desktop/browser/finder_view.h"

#include <MacErrors.h>

#include <filesystem>

namespace desktop::browser {
namespace {

using Action = finder::ItemOutcome::Action;

// Why an item could not be moved or copied, in the person's words.
std::string Reason(OSErr error) {
  switch (error) {
    case fnfErr:
      return "it is no longer there";
    case dirNFErr:
      return "the folder is no longer there";
    case dupFNErr:
      return "an item with that name is already there";
    case fLckdErr:
      return "it is locked";
    case fBsyErr:
      return "it is in use";
    case permErr:
    case wrPermErr:
      return "permission denied";
    case badMovErr:
      return "a folder cannot be copied into itself";
    case dskFulErr:
      return "the disk is full";
    default:
      // Any other code shows as its number, so the line still reads "Could not copy “a.txt”: error
      // N."
      return "error " + std::to_string(error);
  }
}

void Show(Browser& browser, const finder::ItemOutcome& outcome) {
  const std::string source = outcome.Folder();
  std::string text = OutcomeText(outcome);
  bool error = outcome.error != noErr;
  if (outcome.action == Action::trash) {
    // A failed trash changed nothing, so the folder is re-read only on success, and the message
    // goes to the item's own folder either way.
    if (!error) browser.Refresh(source);
    browser.ShowMessage(source, text, error);
    return;
  }
  // A copy is shown where it lands; the item's own folder hears of it when that is not open.
  bool shown = browser.Refresh(outcome.destination, error ? "" : outcome.CopyPath());
  if (shown) {
    browser.ShowMessage(outcome.destination, text, error);
  } else {
    browser.ShowMessage(source, text, error);
  }
}

}  // namespace

std::string OutcomeText(const finder::ItemOutcome& outcome) {
  std::string name = "\u201C" + outcome.Name() + "\u201D";
  bool trash = outcome.action == Action::trash;
  if (outcome.error == noErr)
    return trash ? "Moved " + name + " to the Trash." : "Copied " + name + ".";
  // On failure the Reason phrase follows a colon: a locked file in a copy reads Could not copy
  // “a.txt”: it is locked.
  return (trash ? "Could not move " + name + " to the Trash: " : "Could not copy " + name + ": ") +
         Reason(outcome.error) + ".";
}

finder::Callbacks ShowRequestsIn(Browser& browser, finder::Callbacks callbacks) {
  callbacks.openFolder = [&browser](const std::string& folder) { browser.Open(folder); };
  callbacks.reveal = [&browser](const std::string& folder, const std::string& item) {
    browser.Open(folder, item);
  };
  // The changed item's name is ignored, and the whole folder is re-read.
  callbacks.update = [&browser](const std::string& folder, const std::string&) {
    browser.Refresh(folder);
  };
  callbacks.itemDone = [&browser](const finder::ItemOutcome& outcome) { Show(browser, outcome); };
  // In the item's folder window when one is open, else in a dialog of its own.
  callbacks.openFailed = [&browser](const std::string& item, const std::string& why) {
    std::filesystem::path path(item);
    std::string text = "Could not open \u201C" + path.filename().string() + "\u201D: " + why + ".";
    // When ShowMessage returns false, taken as no window open for that folder, the text goes to a
    // standalone alert.
    if (!browser.ShowMessage(path.parent_path().string(), text, true)) browser.Alert(text);
  };
  // Members not set here, such as the launcher, trash and copy hooks, come back as the caller gave
  // them.
  return callbacks;
}

}  // namespace desktop::browser
