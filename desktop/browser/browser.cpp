/*
 * Shows a browser window for each folder, listing its items through the File Manager's catalog
 * calls rather than the Linux directory. Each item's Linux path and FSSpec feed a GTK icon view
 * with Icon Services icons. Opening an item goes through a Finder request, and right-clicks,
 * Shift+F10 or the Menu key hand FSSpecs to the menu tracking. A file monitor on each folder
 * refills its window once changes settle and keeps the selection. Open creates the heap Window and
 * windows_ owns it until OnDestroy frees it. Windows and alerts are counted so that the loop is
 * woken when the last one goes.
 */
#include "desktop/browser/browser.h"

#include <CarbonEvents.h>
#include <DriverInput.h>
#include <Files.h>
#include <IconServices.h>
#include <MacErrors.h>
#include <ReadSpan.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "desktop/script/item_paths.h"
#include "finder/finder_requests.h"

namespace desktop::browser {
namespace {

// kColumns is the column count given to gtk_list_store_new, whose types must stay in this order:
// pixbuf, name, Linux path.
enum Column { kIcon, kName, kPath, kColumns };

// The size asked of IconPixbuf for every item's icon in Fill.
constexpr int kIconSize = 32;
// Changes come in bursts (a copy, a save through a temporary file): one refill after them.
constexpr guint kSettleMs = 150;

// Goes FSSpec to FSRef to a Linux path in a 4096-byte buffer, and returns an empty string if
// either step fails; ListFolder skips an item whose path comes back empty.
std::string PathOf(const FSSpec& spec) {
  FSRef ref;
  UInt8 path[4096];
  if (FSpMakeFSRef(&spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr)
    return {};
  return reinterpret_cast<const char*>(path);
}

}  // namespace

// First reads the folder's own catalog record, using its spec's name, volume and parent ID, to
// check that it is a directory and to get its directory ID and item count. It then asks for each
// item by its 1-based index. A path with no spec, or one that is not a folder, gives an empty
// list.
std::vector<Entry> ListFolder(const std::string& folder) {
  tb::ReadSpan span;  // one listing is one unit of work: each entry is read once
  std::vector<Entry> entries;
  FSSpec spec;
  if (!script::SpecForPath(folder, &spec)) return entries;
  Str255 name;
  CInfoPBRec pb = {};
  // A Pascal string is copied as its length byte plus that many bytes: a 5-character name copies 6
  // bytes into a buffer of the call's own.
  std::memcpy(name, spec.name, spec.name[0] + 1);
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = spec.vRefNum;
  pb.hFileInfo.ioDirID = spec.parID;
  if (PBGetCatInfoSync(&pb) != noErr || !(pb.dirInfo.ioFlAttrib & kioFlAttribDirMask))
    return entries;
  // The count is taken once, before the walk, so items added during the listing past this count
  // are not read.
  SInt32 folderID = pb.dirInfo.ioDrDirID;
  UInt16 count = pb.dirInfo.ioDrNmFls;
  // The index is a signed 16-bit field: the catalog cannot be walked further.
  count = std::min<UInt16>(count, 0x7FFF);
  // Indices run from 1 through count: a folder of 40,000 items yields at most the first 32,767.
  for (UInt16 i = 1; i <= count; ++i) {
    CInfoPBRec entry = {};
    Str255 entryName = {};
    entry.hFileInfo.ioNamePtr = entryName;
    entry.hFileInfo.ioVRefNum = spec.vRefNum;
    entry.hFileInfo.ioDirID = folderID;
    // A positive index asks for the i-th item instead of looking one up by name, and entryName
    // receives that item's name.
    entry.hFileInfo.ioFDirIndex = static_cast<SInt16>(i);
    // The first index that fails ends the listing, and the items read before it are kept.
    if (PBGetCatInfoSync(&entry) != noErr) break;
    Entry e;
    // An item whose spec or Linux path cannot be made is left out, not treated as an error.
    if (FSMakeFSSpec(spec.vRefNum, folderID, entryName, &e.spec) != noErr) continue;
    e.path = PathOf(e.spec);
    if (e.path.empty()) continue;
    // The shown name is the last component of the Linux path, not the catalog's name.
    e.name = std::filesystem::path(e.path).filename().string();
    entries.push_back(std::move(e));
  }
  return entries;
}

namespace {

// A long name is broken where it must be, never with a hyphen that is not in it: what the
// person reads is the name to type.
void NamesWithoutAddedHyphens(GtkIconView* view) {
  // Puts a fresh attribute list on every text renderer in the view's layout. After g_object_set
  // the renderer has its own reference, so the local one is dropped. g_list_free releases only the
  // list, not the cells in it.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(view));
  for (GList* c = cells; c; c = c->next) {
    if (!GTK_IS_CELL_RENDERER_TEXT(c->data)) continue;
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    g_object_set(c->data, "attributes", attributes, nullptr);
    pango_attr_list_unref(attributes);
  }
  g_list_free(cells);
}

}  // namespace

// Both references are kept as they are, so the tracking and the driver must outlive the Browser.
Browser::Browser(cmm::MenuTracking& tracking, tb::drivers::gtk::Driver& driver)
    : tracking_(tracking), driver_(driver) {}

// Destroying a window runs OnDestroy, which erases it from windows_, so each pass takes a new
// first entry and the loop ends. Each destruction also calls Closed.
Browser::~Browser() {
  while (!windows_.empty()) gtk_widget_destroy(windows_.begin()->second->window);
  // Each alert's going takes it out of the list.
  while (!alerts_.empty()) gtk_widget_destroy(alerts_.back());
}

// The dialog has no parent window. Being in alerts_ keeps HasWindows true until it is destroyed,
// whether by its Close button or by the destructor.
void Browser::Alert(const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Vantorel");
  alerts_.push_back(dialog);
  // The unary plus turns the captureless lambda into the plain function pointer that G_CALLBACK
  // needs.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* d, gpointer p) {
                     auto* browser = static_cast<Browser*>(p);
                     std::erase(browser->alerts_, d);
                     browser->Closed();
                   }),
                   this);
  tb::drivers::gtk::PresentInFront(dialog);
}

// If the monitor cannot be made, the window simply stops refreshing on its own. The Window's
// address is the handler's data, and OnDestroy disconnects it before the Window is freed.
void Browser::Watch(Window& w) {
  GFile* folder = g_file_new_for_path(w.folder.c_str());
  w.monitor = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(folder);
  if (w.monitor) g_signal_connect(w.monitor, "changed", G_CALLBACK(OnFolderChanged), &w);
}

// Each change cancels the waiting refill and starts a new one, so changes at 0, 100 and 200 ms
// give one refill at 350 ms.
void Browser::OnFolderChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->refresh) g_source_remove(w->refresh);
  w->refresh = g_timeout_add(
      kSettleMs,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Window*>(data);
        w->refresh = 0;
        // The selected names are read before Fill clears the store. They are then matched again as
        // folder + "/" + name, the form kept in the path column.
        std::vector<std::string> selected = w->owner->Selected(w->folder);
        w->owner->Fill(*w);
        for (const std::string& name : selected) Select(*w, w->folder + "/" + name);
        return G_SOURCE_REMOVE;
      },
      w);
}

// Windows are keyed by the exact folder string, so a second Open with the same string only brings
// the window forward. The window is put in windows_ before Fill and Watch, and is shown before its
// message bar is hidden again.
void Browser::Open(const std::string& folder, const std::string& item) {
  auto it = windows_.find(folder);
  if (it == windows_.end()) {
    auto* w = new Window;
    w->owner = this;
    w->folder = folder;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), folder.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), 640, 420);
    w->store = gtk_list_store_new(kColumns, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING);
    w->view = gtk_icon_view_new_with_model(GTK_TREE_MODEL(w->store));
    gtk_icon_view_set_pixbuf_column(GTK_ICON_VIEW(w->view), kIcon);
    gtk_icon_view_set_text_column(GTK_ICON_VIEW(w->view), kName);
    gtk_icon_view_set_item_width(GTK_ICON_VIEW(w->view), 96);
    NamesWithoutAddedHyphens(GTK_ICON_VIEW(w->view));
    gtk_icon_view_set_activate_on_single_click(GTK_ICON_VIEW(w->view), FALSE);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scroller), w->view);
    // What came of the Finder's requests on this folder, above the items.
    w->messageBar = gtk_info_bar_new();
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(w->messageBar), TRUE);
    g_signal_connect(w->messageBar, "response", G_CALLBACK(+[](GtkInfoBar* bar, gint, gpointer) {
                       gtk_widget_hide(GTK_WIDGET(bar));
                     }),
                     nullptr);
    w->message = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(w->message), TRUE);
    gtk_label_set_xalign(GTK_LABEL(w->message), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(w->messageBar))),
                      w->message);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), w->messageBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(w->window), box);
    g_signal_connect(w->view, "item-activated", G_CALLBACK(OnActivated), w);
    g_signal_connect(w->view, "button-press-event", G_CALLBACK(OnButton), w);
    g_signal_connect(w->view, "key-press-event", G_CALLBACK(OnKey), w);
    g_signal_connect(w->view, "popup-menu", G_CALLBACK(OnPopupMenu), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(OnDestroy), w);
    // From here the map holds the Window until OnDestroy erases and deletes it.
    it = windows_.emplace(folder, w).first;
    Fill(*w);
    Watch(*w);
    gtk_widget_grab_focus(w->view);  // the keys go to the items at once
    gtk_widget_show_all(w->window);
    // gtk_widget_show_all also showed the bar, which stays hidden until ShowMessage.
    gtk_widget_hide(w->messageBar);
  }
  Window& w = *it->second;
  tb::drivers::gtk::PresentWithKeyboard(w.window);
  if (!item.empty()) Select(w, item);
}

// Compares the full Linux path in each row. On a match it clears the selection, selects that row
// and scrolls to it. If nothing matches, the selection is left as it was.
void Browser::Select(Window& w, const std::string& item) {
  GtkTreeModel* model = GTK_TREE_MODEL(w.store);
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    gchar* path = nullptr;
    gtk_tree_model_get(model, &iter, kPath, &path, -1);
    bool match = path && item == path;
    g_free(path);
    if (!match) continue;
    GtkTreePath* treePath = gtk_tree_model_get_path(model, &iter);
    gtk_icon_view_unselect_all(GTK_ICON_VIEW(w.view));
    gtk_icon_view_select_path(GTK_ICON_VIEW(w.view), treePath);
    gtk_icon_view_scroll_to_path(GTK_ICON_VIEW(w.view), treePath, FALSE, 0, 0);
    gtk_tree_path_free(treePath);
  }
}

// Fill clears the store, so the old selection goes with it unless `item` is given.
bool Browser::Refresh(const std::string& folder, const std::string& item) {
  auto it = windows_.find(folder);
  if (it == windows_.end()) return false;
  Fill(*it->second);
  if (!item.empty()) Select(*it->second, item);
  return true;
}

// The new text and kind replace any earlier line, and the bar is shown again even if the person
// had closed it.
bool Browser::ShowMessage(const std::string& folder, const std::string& text, bool error) {
  auto it = windows_.find(folder);
  if (it == windows_.end()) return false;
  Window& w = *it->second;
  gtk_label_set_text(GTK_LABEL(w.message), text.c_str());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(w.messageBar),
                                error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO);
  gtk_widget_show(w.messageBar);
  tb::drivers::gtk::PresentWithKeyboard(w.window);
  return true;
}

// A failed icon lookup leaves the row without a picture. The store keeps its own reference to the
// pixbuf, so the local one is dropped after the set. Accessible names are applied again because
// the rows are new.
void Browser::Fill(Window& w) {
  gtk_list_store_clear(w.store);
  for (const Entry& entry : ListFolder(w.folder)) {
    GdkPixbuf* pixbuf = nullptr;
    IconRef icon = nullptr;
    SInt16 label = 0;
    // The same icons as the menu shows: Icon Services' families, not the theme's.
    if (GetIconRefFromFile(&entry.spec, &icon, &label) == noErr) {
      pixbuf = tb::drivers::gtk::IconPixbuf(icon, kIconSize);
      ReleaseIconRef(icon);
    }
    GtkTreeIter iter;
    gtk_list_store_append(w.store, &iter);
    gtk_list_store_set(w.store, &iter, kIcon, pixbuf, kName, entry.name.c_str(), kPath,
                       entry.path.c_str(), -1);
    if (pixbuf) g_object_unref(pixbuf);
  }
  NameForScreenReaders(w);
}

// GTK's icon view gives its items no accessible name of their own: each is named by its item,
// and the view by its folder, so that a screen reader says what is there.
void Browser::NameForScreenReaders(Window& w) {
  // The view is named by the folder's last path component, e.g. "Documents" for
  // "/home/x/Documents".
  AtkObject* view = gtk_widget_get_accessible(w.view);
  atk_object_set_name(view, std::filesystem::path(w.folder).filename().c_str());
  GtkTreeModel* model = GTK_TREE_MODEL(w.store);
  GtkTreeIter iter;
  int index = 0;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter), ++index) {
    gchar* name = nullptr;
    gtk_tree_model_get(model, &iter, kName, &name, -1);
    // Accessible children are taken in the same order as the store's rows, and index advances with
    // each row.
    if (AtkObject* item = atk_object_ref_accessible_child(view, index)) {
      if (name) atk_object_set_name(item, name);
      g_object_unref(item);
    }
    g_free(name);
  }
}

// The modifiers come from the event being handled, or none if there is none, and are passed to the
// tracking together with the items.
void Browser::PopUp(const std::vector<FSSpec>& items) {
  GdkModifierType state = GdkModifierType(0);
  gtk_get_current_event_state(&state);
  tracking_.Open(items, tb::drivers::gtk::ModifiersFromGdk(state));
}

// If the row's path no longer gives a spec, the item is taken as gone: the window is refilled and
// an error line names the item in curly quotes.
void Browser::OnActivated(GtkIconView* view, GtkTreePath* treePath, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkTreeIter iter;
  GtkTreeModel* model = GTK_TREE_MODEL(w->store);
  if (!gtk_tree_model_get_iter(model, &iter, treePath)) return;
  gchar* path = nullptr;
  gchar* name = nullptr;
  gtk_tree_model_get(model, &iter, kPath, &path, kName, &name, -1);
  FSSpec spec;
  // Through the Finder's own request, so it acts as for any other program's.
  if (path && script::SpecForPath(path, &spec)) {
    OpenWithFinder(&spec);
  } else if (name) {
    // Gone since the window was filled: say so, and show what the folder holds now.
    w->owner->Fill(*w);
    w->owner->ShowMessage(w->folder, std::string("\u201C") + name + "\u201D is no longer here.",
                          true);
  }
  g_free(path);
  g_free(name);
}

// The Menu key and Shift+F10 open the contextual menu for the selected items (GTK sends them
// as popup-menu); a folder without a selection gets it for itself.
gboolean Browser::OnPopupMenu(GtkWidget* view, gpointer data) {
  // Returning TRUE marks the key as handled even when no spec could be made, so no menu opens.
  auto* w = static_cast<Window*>(data);
  std::vector<FSSpec> items;
  GList* paths = gtk_icon_view_get_selected_items(GTK_ICON_VIEW(view));
  for (GList* p = paths; p; p = p->next) {
    GtkTreeIter iter;
    gchar* path = nullptr;
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(w->store), &iter,
                                static_cast<GtkTreePath*>(p->data)))
      gtk_tree_model_get(GTK_TREE_MODEL(w->store), &iter, kPath, &path, -1);
    FSSpec spec;
    if (path && script::SpecForPath(path, &spec)) items.push_back(spec);
    g_free(path);
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  FSSpec folder;
  // The folder's own spec is used only when no selected row gave one.
  if (items.empty() && script::SpecForPath(w->folder, &folder)) items.push_back(folder);
  if (!items.empty()) w->owner->PopUp(items);
  return TRUE;
}

// Ctrl+W or Super+W closes the folder's window, as Command-W does.
gboolean Browser::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Any of Control, Super or Mod4 counts. Lowering the keyval makes Shift+W and Caps Lock count
  // too.
  bool command = event->state & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK);
  if (!command || gdk_keyval_to_lower(event->keyval) != GDK_KEY_w) return FALSE;
  gtk_widget_destroy(w->window);
  return TRUE;
}

gboolean Browser::OnButton(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Only a single press of the secondary button is handled; double and triple presses fall through
  // to GTK.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
  std::string clicked = w->folder;
  // A click on an item makes it the only selection and the menu's subject; on the background the
  // subject stays the folder.
  if (GtkTreePath* treePath = gtk_icon_view_get_path_at_pos(
          GTK_ICON_VIEW(view), static_cast<gint>(event->x), static_cast<gint>(event->y))) {
    GtkTreeIter iter;
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(w->store), &iter, treePath)) {
      gchar* path = nullptr;
      gtk_tree_model_get(GTK_TREE_MODEL(w->store), &iter, kPath, &path, -1);
      if (path) clicked = path;
      g_free(path);
    }
    gtk_icon_view_unselect_all(GTK_ICON_VIEW(view));
    gtk_icon_view_select_path(GTK_ICON_VIEW(view), treePath);
    gtk_tree_path_free(treePath);
  }
  FSSpec spec;
  if (script::SpecForPath(clicked, &spec)) w->owner->PopUp({spec});
  return TRUE;
}

// The pending refill and the monitor's handler are removed first so that neither runs with the
// freed Window. The map entry is erased before Closed, because HasWindows reads the map.
void Browser::OnDestroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->refresh) g_source_remove(w->refresh);
  if (w->monitor) {
    g_signal_handlers_disconnect_by_data(w->monitor, w);
    g_file_monitor_cancel(w->monitor);
    g_object_unref(w->monitor);
  }
  Browser* owner = w->owner;
  owner->windows_.erase(w->folder);
  // The Window holds the store's creation reference, which is dropped here.
  g_object_unref(w->store);
  delete w;
  owner->Closed();
}

// Called after each window or alert is removed from its list, so HasWindows already counts what is
// left.
void Browser::Closed() {
  // GTK closed it within the driver's wait, which nothing else may end for a long time: the
  // program's loop is woken to see that no window is left.
  if (!HasWindows()) tb::events::Wake();
}

// Empty when no window shows the folder or its bar is hidden, and *error is then left unchanged.
std::string Browser::Message(const std::string& folder, bool* error) const {
  auto it = windows_.find(folder);
  if (it == windows_.end() || !gtk_widget_get_visible(it->second->messageBar)) return "";
  if (error) {
    *error =
        gtk_info_bar_get_message_type(GTK_INFO_BAR(it->second->messageBar)) == GTK_MESSAGE_ERROR;
  }
  return gtk_label_get_text(GTK_LABEL(it->second->message));
}

// Gives shown names from the name column, not paths; the folder refill joins them back to the
// folder path.
std::vector<std::string> Browser::Selected(const std::string& folder) const {
  std::vector<std::string> names;
  auto it = windows_.find(folder);
  if (it == windows_.end()) return names;
  GtkTreeModel* model = GTK_TREE_MODEL(it->second->store);
  GList* paths = gtk_icon_view_get_selected_items(GTK_ICON_VIEW(it->second->view));
  for (GList* p = paths; p; p = p->next) {
    GtkTreeIter iter;
    gchar* name = nullptr;
    if (gtk_tree_model_get_iter(model, &iter, static_cast<GtkTreePath*>(p->data)))
      gtk_tree_model_get(model, &iter, kName, &name, -1);
    if (name) names.push_back(name);
    g_free(name);
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return names;
}

GtkWidget* Browser::IconView(const std::string& folder) const {
  auto it = windows_.find(folder);
  return it == windows_.end() ? nullptr : it->second->view;
}

// Uses the first row whose shown name matches. The centre of its cell is moved into the toplevel's
// coordinates and then onto the screen. A 96×60 cell at (10,20) gives (58,50) in the view, plus
// the toplevel offset and the window's origin. Returns false while the window is not realized.
bool Browser::ItemOnScreen(const std::string& folder, const std::string& name, int* x,
                           int* y) const {
  auto it = windows_.find(folder);
  if (it == windows_.end()) return false;
  Window& w = *it->second;
  GtkTreeModel* model = GTK_TREE_MODEL(w.store);
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
       ok = gtk_tree_model_iter_next(model, &iter)) {
    gchar* shown = nullptr;
    gtk_tree_model_get(model, &iter, kName, &shown, -1);
    bool match = shown && name == shown;
    g_free(shown);
    if (!match) continue;
    GtkTreePath* treePath = gtk_tree_model_get_path(model, &iter);
    GdkRectangle rect;
    bool got = gtk_icon_view_get_cell_rect(GTK_ICON_VIEW(w.view), treePath, nullptr, &rect);
    gtk_tree_path_free(treePath);
    GtkWidget* top = gtk_widget_get_toplevel(w.view);
    int tx = 0, ty = 0, ox = 0, oy = 0;
    if (!got || !gtk_widget_get_window(top) ||
        !gtk_widget_translate_coordinates(w.view, top, rect.x + rect.width / 2,
                                          rect.y + rect.height / 2, &tx, &ty))
      return false;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    *x = ox + tx;
    *y = oy + ty;
    return true;
  }
  return false;
}

}  // namespace desktop::browser
