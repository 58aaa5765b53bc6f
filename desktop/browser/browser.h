// The desktop's browser: a window per folder listing its items with their icons and names in
// catalog order. Double-click opens an item through the Finder service; right-click opens the
// contextual menu for the item (or, on the background, for the folder), shown by the GTK driver.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <GtkDriver.h>
#include "desktop/cmm/menu_tracking.h"

namespace desktop::browser {

struct Entry {
  std::string name;  // as shown
  std::string path;  // Linux path
  FSSpec spec;
};

// The folder's items in catalog order, through the File Manager's indexed enumeration.
std::vector<Entry> ListFolder(const std::string& folder);

class Browser {
 public:
  Browser(cmm::MenuTracking& tracking, tb::drivers::gtk::Driver& driver);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Opens a window on the folder, or brings its window forward; selects `item` (a Linux path
  // in the folder) when given.
  void Open(const std::string& folder, const std::string& item = "");
  // Reads the folder again, if a window shows it, and selects `item` (a Linux path in the
  // folder) when given. False when no window shows the folder.
  bool Refresh(const std::string& folder, const std::string& item = "");
  // Shows a line for the person in the folder's window (a bar above its items, until they
  // close it or the next line comes) and brings the window forward; an error is shown as one.
  // False when no window shows the folder.
  bool ShowMessage(const std::string& folder, const std::string& text, bool error);
  // Shows a line for the person where no folder window can: a dialog of its own, which counts
  // as a window until it is closed.
  void Alert(const std::string& text);
  // Opens the contextual menu for the items at the pointer.
  void PopUp(const std::vector<FSSpec>& items);
  // Whether a window is still open (the program ends with the last one).
  bool HasWindows() const { return !windows_.empty() || !alerts_.empty(); }
  // For tests: the icon view of the folder's window, and an item's place on the screen.
  GtkWidget* IconView(const std::string& folder) const;
  bool ItemOnScreen(const std::string& folder, const std::string& name, int* x, int* y) const;
  // For tests: the line the folder's window shows (empty when none), whether it is an error,
  // and the names of its selected items.
  std::string Message(const std::string& folder, bool* error = nullptr) const;
  std::vector<std::string> Selected(const std::string& folder) const;

 private:
  struct Window {
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    GtkListStore* store = nullptr;
    GtkWidget* messageBar = nullptr;
    GtkWidget* message = nullptr;
    std::string folder;
    Browser* owner = nullptr;
    GFileMonitor* monitor = nullptr;  // the folder changing under the window
    guint refresh = 0;                // a refill waiting for changes to settle
  };
  void Fill(Window& window);
  static void NameForScreenReaders(Window& window);
  void Watch(Window& window);
  static void OnFolderChanged(GFileMonitor* monitor, GFile* file, GFile* other,
                              GFileMonitorEvent event, gpointer data);
  static gboolean OnKey(GtkWidget* view, GdkEventKey* event, gpointer data);
  static gboolean OnPopupMenu(GtkWidget* view, gpointer data);
  static void Select(Window& window, const std::string& item);
  static void OnActivated(GtkIconView* view, GtkTreePath* path, gpointer data);
  static gboolean OnButton(GtkWidget* view, GdkEventButton* event, gpointer data);
  static void OnDestroy(GtkWidget* widget, gpointer data);
  // A window or alert went.
  void Closed();

  cmm::MenuTracking& tracking_;
  tb::drivers::gtk::Driver& driver_;
  std::map<std::string, Window*> windows_;
  std::vector<GtkWidget*> alerts_;
};

}  // namespace desktop::browser
