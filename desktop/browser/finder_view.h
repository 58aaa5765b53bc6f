// The Finder's requests as the browser shows them: open and reveal bring up folder windows,
// update re-reads one, and a delete or copy re-reads the folders it changed and tells the
// person in the window what came of it.
#pragma once

#include <string>

#include "desktop/browser/browser.h"
#include "desktop/finder_service/finder.h"

namespace desktop::browser {

// `callbacks` with the browser's parts set (the launcher and anything else kept as given).
finder::Callbacks ShowRequestsIn(Browser& browser, finder::Callbacks callbacks);

// The line a person reads about one item of a delete or copy request:
// Moved “notes.txt” to the Trash. / Copied “notes.txt”. / Could not copy “notes.txt”: ...
std::string OutcomeText(const finder::ItemOutcome& outcome);

}  // namespace desktop::browser
