// The desktop as a person uses it on a real X server: choosing a folder item of the plug-in's
// menu by click or by key (with Command as Ctrl), folder windows that follow the disk, long
// names cut in the middle, failures said where the person looks, the menu key, and names for
// screen readers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Controls.h>
#include <HostApplications.h>
#include <HostProcesses.h>
#include <MacErrors.h>
#include <ScreenDriver.h>
#include <WindowView.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "desktop/browser/browser.h"
#include "desktop/browser/finder_view.h"
#include "desktop/cmm/menu_tracking.h"
#include "desktop/finder_service/finder.h"
#include "finder/finder_requests.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/recording_finder.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_menus.h"

namespace {

namespace fs = std::filesystem;
using screentest::ItemNamed;

class DesktopInUse : public tb::test::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    std::string why = screen_.Start();
    if (!why.empty()) GTEST_SKIP() << "no screen for GTK: " << why;
    tb::drivers::SetScreenDriver(driver_.get());
    tree_ = disk() / "Users" / "Shared" / "Tree";
    fs::create_directories(tree_ / "Alpha");
    tb::test::WriteText(tree_ / "Alpha" / "inside.txt", "inside");
    tb::test::WriteText(tree_ / "zeta.txt", "z");
    // This process is the Finder the plug-in's requests go to, as the desktop is.
    ASSERT_EQ(tb::processes::RegisterCurrentProcess('FNDR', 'MACS', "Finder", {}, 0), noErr);
    desktop::finder::ClearJournal();
    host_.LoadPlugins();
    ASSERT_EQ(host_.plugins().size(), 1u);
    tracking_ = std::make_unique<desktop::cmm::MenuTracking>(host_);
    browser_ = std::make_unique<desktop::browser::Browser>(*tracking_, *driver_);
    desktop::finder::Callbacks callbacks;
    callbacks.launcher = [this](const desktop::finder::LaunchRequest&) { return launches_; };
    desktop::finder::SetCallbacks(desktop::browser::ShowRequestsIn(*browser_, callbacks));
    ASSERT_EQ(desktop::finder::InstallHandlers(), noErr);
    driver_->SetMenuDone([this](const tb::drivers::gtk::MenuOutcome& outcome) {
      tracking_->Finish(outcome.menu, outcome.item, outcome.commandResult);
    });
  }
  void TearDown() override {
    desktop::finder::RemoveHandlers();
    desktop::finder::SetCallbacks({});
    for (WindowRef window : tb::windows::WindowList()) DisposeWindow(window);
    browser_.reset();
    tracking_.reset();
    tb::drivers::SetScreenDriver(nullptr);
    driver_.reset();
    screen_.Stop();
    PluginFixture::TearDown();
  }

  // Opens the folder's window, right-clicks its background and points at the plug-in's item;
  // returns its submenu once it lists `expected`.
  GtkWidget* PluginSubmenu(const std::string& expected) {
    browser_->Open(tree_.string());
    GtkWidget* view = browser_->IconView(tree_.string());
    if (!screentest::PumpUntil([&] { return view && gtk_widget_get_mapped(view); })) return nullptr;
    screentest::PumpUntil([] { return false; }, 0.4);  // let the window settle on screen
    int x = 0, y = 0;
    screentest::CenterOf(view, &x, &y);
    screentest::Click(x, y + 120, 3);  // below the items: the folder itself
    if (!screentest::PumpUntil([&] { return tracking_->menu() != nullptr; })) return nullptr;
    GtkWidget* root = driver_->MenuWidget(tracking_->menu());
    if (!screentest::PumpUntil([&] { return root && gtk_widget_get_mapped(root); })) return nullptr;
    GtkWidget* plugin = ItemNamed(root, "Vantorel");
    if (!plugin || !screentest::CenterOf(plugin, &x, &y)) return nullptr;
    screentest::MoveTo(x, y);
    GtkWidget* submenu = nullptr;
    screentest::PumpUntil([&] {
      submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(plugin));
      return ItemNamed(submenu, expected) && gtk_widget_get_mapped(submenu);
    });
    return ItemNamed(submenu, expected) ? submenu : nullptr;
  }
  // The name field of the information window on the screen; empty when there is none.
  static std::string InfoWindowName() {
    for (WindowRef window : tb::windows::WindowList()) {
      tb::windows::WindowView view;
      if (!tb::windows::DescribeWindow(window, &view) || !view.visible) continue;
      for (const auto& control : view.controls)
        if (control.id.signature == 'qVRL' && control.id.id == 500) return Utf8(control.text);
    }
    return "";
  }
  static std::string Utf8(const std::u16string& text) {
    gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()),
                                  glong(text.size()), nullptr, nullptr, nullptr);
    std::string out = utf8 ? utf8 : "";
    g_free(utf8);
    return out;
  }
  bool Journaled(const std::string& line) {
    auto journal = desktop::finder::Journal();
    return std::find(journal.begin(), journal.end(), line) != journal.end();
  }

  screentest::Screen screen_;
  std::unique_ptr<tb::drivers::gtk::Driver> driver_ = std::make_unique<tb::drivers::gtk::Driver>();
  desktop::cmm::ContextualMenuHost host_;
  std::unique_ptr<desktop::cmm::MenuTracking> tracking_;
  std::unique_ptr<desktop::browser::Browser> browser_;
  fs::path tree_;
  bool launches_ = true;
};

// A folder item of the plug-in's menu is chosen as a file item is: by a click or by Return,
// and with Ctrl (Command) for its information window.
struct ChoiceCase {
  const char* name;
  bool byKey;
  bool command;
};

class FolderItemChoice : public DesktopInUse, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FolderItemChoice, OpensTheFolderOrItsInformation) {
  GtkWidget* submenu = PluginSubmenu("Alpha");
  ASSERT_NE(submenu, nullptr);
  GtkWidget* alpha = ItemNamed(submenu, "Alpha");
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(alpha, &x, &y));
  screentest::MoveTo(x, y);
  ASSERT_TRUE(screentest::PumpUntil(
      [&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(submenu)) == alpha; }));
  const ChoiceCase& c = GetParam();
  if (c.byKey) {
    ASSERT_TRUE(screentest::RunTool({"xdotool", "key", c.command ? "ctrl+Return" : "Return"}));
  } else {
    if (c.command) screentest::RunTool({"xdotool", "keydown", "ctrl"});
    screentest::RunTool({"xdotool", "click", "1"});
    if (c.command) screentest::RunTool({"xdotool", "keyup", "ctrl"});
  }
  std::string folder = (tree_ / "Alpha").string();
  if (c.command) {
    // The plug-in the host loaded shows it: its window, named for the item.
    EXPECT_TRUE(screentest::PumpUntil([] { return InfoWindowName() == "Alpha"; }))
        << InfoWindowName();
  } else {
    EXPECT_TRUE(screentest::PumpUntil([&] { return Journaled("open " + folder); }))
        << ::testing::PrintToString(desktop::finder::Journal());
  }
  EXPECT_TRUE(screentest::PumpUntil([&] { return tracking_->menu() == nullptr; }))
      << "the menu stays open after the choice";
}

INSTANTIATE_TEST_SUITE_P(Ways, FolderItemChoice,
                         ::testing::Values(ChoiceCase{"Click", false, false},
                                           ChoiceCase{"CtrlClick", false, true},
                                           ChoiceCase{"Return", true, false},
                                           ChoiceCase{"CtrlReturn", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name longer than a menu is wide is cut in the middle, and the whole name is its tooltip.
TEST_F(DesktopInUse, ALongNameIsCutInTheMiddleWithTheWholeNameAsTooltip) {
  std::string name = std::string(120, 'a') + "-middle-" + std::string(120, 'z') + ".txt";
  tb::test::WriteText(tree_ / name, "long");
  GtkWidget* submenu = PluginSubmenu("Alpha");
  ASSERT_NE(submenu, nullptr);
  GtkWidget* item = ItemNamed(submenu, name);
  ASSERT_NE(item, nullptr);
  GtkWidget* label = screentest::LabelOf(item);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(label)), PANGO_ELLIPSIZE_MIDDLE);
  GtkAllocation shown;
  gtk_widget_get_allocation(submenu, &shown);
  EXPECT_LT(shown.width, 600) << "a menu as wide as its longest name";
  gchar* tooltip = gtk_widget_get_tooltip_text(item);
  EXPECT_STREQ(tooltip, name.c_str());
  g_free(tooltip);
}

// Whether a laid-out text was broken with a hyphen that is not in it.
bool HasAddedHyphens(PangoLayout* layout) {
  for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next) {
      auto* item = static_cast<PangoGlyphItem*>(run->data)->item;
      if (item->analysis.flags & PANGO_ANALYSIS_FLAG_NEED_HYPHEN) return true;
    }
  }
  return false;
}

// The label of `widget` (itself or inside it) that is on the screen.
GtkWidget* ShownLabelIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_widget_get_mapped(widget) ? widget : nullptr;
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = ShownLabelIn(GTK_WIDGET(c->data));
    g_list_free(children);
  }
  return found;
}

// A name with nowhere to break it (250 characters in one word) still shows whole in its
// tooltip, wrapped within the screen, and without hyphens that are not in it, there and under
// its icon in the browser.
TEST_F(DesktopInUse, ATooltipOfALongNameIsWrappedWithinTheScreen) {
  std::string name = std::string(250, 'w') + ".txt";
  tb::test::WriteText(tree_ / name, "long");
  GtkWidget* submenu = PluginSubmenu("Alpha");
  ASSERT_NE(submenu, nullptr);
  GtkWidget* item = ItemNamed(submenu, name);
  ASSERT_NE(item, nullptr);
  // The pointer rests on the item until its tooltip shows; it is placed again now and then,
  // for a menu that a loaded machine was still placing when it first came.
  GtkWidget* tip = nullptr;
  auto shown = [&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      auto* window = GTK_WIDGET(w->data);
      if (gtk_widget_get_mapped(window) &&
          gtk_window_get_type_hint(GTK_WINDOW(window)) == GDK_WINDOW_TYPE_HINT_TOOLTIP)
        tip = window;
    }
    g_list_free(windows);
    return tip != nullptr;
  };
  for (int turn = 0; turn < 30 && !tip; ++turn) {
    int x = 0, y = 0;
    if (screentest::CenterOf(item, &x, &y)) screentest::MoveTo(x + turn % 2, y);
    screentest::PumpUntil(shown, 1.5);
  }
  ASSERT_NE(tip, nullptr) << "no tooltip shown";
  screentest::PumpUntil([] { return false; }, 0.3);  // at its size
  screentest::Screenshot("long-name-tooltip.png");
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  GtkAllocation size;
  gtk_widget_get_allocation(tip, &size);
  EXPECT_LE(size.width, screen.width) << "the tooltip runs off the screen";
  GtkWidget* label = ShownLabelIn(tip);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(HasAddedHyphens(gtk_label_get_layout(GTK_LABEL(label))));

  // Under its icon: the browser's own text cell, laid out at the item's width.
  GtkWidget* view = browser_->IconView(tree_.string());
  ASSERT_NE(view, nullptr);
  PangoAttrList* attributes = nullptr;
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(view));
  for (GList* c = cells; c; c = c->next)
    if (GTK_IS_CELL_RENDERER_TEXT(c->data))
      g_object_get(c->data, "attributes", &attributes, nullptr);
  g_list_free(cells);
  PangoLayout* layout = gtk_widget_create_pango_layout(view, name.c_str());
  pango_layout_set_width(layout, 96 * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_attributes(layout, attributes);
  EXPECT_FALSE(HasAddedHyphens(layout));
  g_object_unref(layout);
  if (attributes) pango_attr_list_unref(attributes);
}

// A menu of 2,000 items is far taller than the screen: it opens in a window no taller than the
// screen, X is never asked for a window past its 32,767-pixel limit, and the last item is
// reached by scrolling.
TEST_F(DesktopInUse, AMenuTallerThanTheScreenScrollsInAWindowNoTallerThanIt) {
  for (int i = 1; i <= 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    tb::test::WriteText(tree_ / name, "");
  }
  // GDK's warnings go through GLib's structured log to the standard error: catch it there.
  fs::path said = disk() / "stderr.txt";
  int savedStderr = dup(STDERR_FILENO);
  int sayings = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(sayings, STDERR_FILENO);
  GtkWidget* submenu = PluginSubmenu("f0001.txt");
  ASSERT_NE(submenu, nullptr);
  GdkWindow* shown = gtk_widget_get_window(gtk_widget_get_toplevel(submenu));
  GdkWindow* root = gdk_get_default_root_window();
  ASSERT_NE(shown, nullptr);
  EXPECT_LE(gdk_window_get_height(shown), gdk_window_get_height(root));

  std::vector<GtkWidget*> items = screentest::Items(submenu);
  ASSERT_GT(items.size(), 2000u);
  GtkWidget* last = items.back();
  ASSERT_TRUE(screentest::RunTool({"xdotool", "key", "Right"}));
  ASSERT_TRUE(screentest::PumpUntil(
      [&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(submenu)) != nullptr; }));
  ASSERT_TRUE(screentest::RunTool({"xdotool", "key", "End"}));
  // Where the last item's middle is in the menu's window, from GDK's own window offsets (X's
  // 16-bit coordinates cannot say where an item 50,000 pixels down is).
  auto lastInView = [&] {
    if (gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(submenu)) != last) return false;
    GtkAllocation a;
    gtk_widget_get_allocation(last, &a);
    int y = a.y + a.height / 2;
    for (GdkWindow* w = gtk_widget_get_window(last); w && w != shown;
         w = gdk_window_get_parent(w)) {
      int wx = 0, wy = 0;
      gdk_window_get_position(w, &wx, &wy);
      y += wy;
    }
    return y > 0 && y < gdk_window_get_height(shown);
  };
  EXPECT_TRUE(screentest::PumpUntil(lastInView)) << screentest::Screenshot("tall-menu.png");
  dup2(savedStderr, STDERR_FILENO);
  close(savedStderr);
  close(sayings);
  std::ifstream in(said);
  std::string warnings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(warnings.find("32767"), std::string::npos) << warnings;
}

// A file made or removed by another program shows in the open window within a second.
TEST_F(DesktopInUse, FolderWindowsFollowTheDisk) {
  browser_->Open(tree_.string());
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::PumpUntil(
      [&] { return browser_->ItemOnScreen(tree_.string(), "zeta.txt", &x, &y); }));
  tb::test::WriteText(tree_ / "made elsewhere.txt", "new");
  EXPECT_TRUE(screentest::PumpUntil(
      [&] { return browser_->ItemOnScreen(tree_.string(), "made elsewhere.txt", &x, &y); }, 1.0));
  fs::remove(tree_ / "zeta.txt");
  EXPECT_TRUE(screentest::PumpUntil(
      [&] { return !browser_->ItemOnScreen(tree_.string(), "zeta.txt", &x, &y); }, 1.0));
}

// Activating an item that went away since the window was filled says so, and the window shows
// what the folder holds now.
TEST_F(DesktopInUse, AGoneItemSaysSo) {
  browser_->Open(tree_.string());
  GtkWidget* view = browser_->IconView(tree_.string());
  ASSERT_TRUE(screentest::PumpUntil([&] { return view && gtk_widget_get_mapped(view); }));
  // The path of the item of that name in the window's items, or nullptr.
  auto pathOf = [view](const std::string& wanted) {
    GtkTreeModel* model = gtk_icon_view_get_model(GTK_ICON_VIEW(view));
    GtkTreePath* found = nullptr;
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok && !found;
         ok = gtk_tree_model_iter_next(model, &iter)) {
      gchar* name = nullptr;
      gtk_tree_model_get(model, &iter, 1, &name, -1);
      if (name && wanted == name) found = gtk_tree_model_get_path(model, &iter);
      g_free(name);
    }
    return found;
  };
  GtkTreePath* zeta = pathOf("zeta.txt");
  ASSERT_NE(zeta, nullptr);
  fs::remove(tree_ / "zeta.txt");
  gtk_icon_view_item_activated(GTK_ICON_VIEW(view), zeta);  // as a double-click does
  gtk_tree_path_free(zeta);
  bool error = false;
  EXPECT_EQ(browser_->Message(tree_.string(), &error), "\u201Czeta.txt\u201D is no longer here.");
  EXPECT_TRUE(error);
  // At once, before the folder's watch could have refilled the window.
  GtkTreePath* gone = pathOf("zeta.txt");
  EXPECT_EQ(gone, nullptr) << "the gone item is still shown";
  if (gone) gtk_tree_path_free(gone);
}

// A document nothing can open: the folder's window says so, or a dialog when none is open, in
// front of the window in use.
TEST_F(DesktopInUse, ADocumentNothingOpensIsSaidWhereThePersonLooks) {
  launches_ = false;
  browser_->Open(tree_.string());
  FSSpec zeta = SpecOf(tree_ / "zeta.txt");
  OpenWithFinder(&zeta);
  bool error = false;
  EXPECT_TRUE(screentest::PumpUntil([&] { return !browser_->Message(tree_.string()).empty(); }));
  EXPECT_THAT(browser_->Message(tree_.string(), &error),
              ::testing::StartsWith("Could not open \u201Czeta.txt\u201D: "));
  EXPECT_TRUE(error);
  EXPECT_TRUE(Journaled("cannot open " + (tree_ / "zeta.txt").string() +
                        ": no application opens it, or it could not be started"));

  // With no window showing its folder, a dialog in front of the window the person is using
  // (another program's, which the window manager names the active one): kept above, and
  // attached to that window.
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  Window root = DefaultRootWindow(x);
  Window other = XCreateSimpleWindow(x, root, 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(x, other);
  XChangeProperty(x, root, XInternAtom(x, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&other), 1);
  XSync(x, False);
  FSSpec inside = SpecOf(tree_ / "Alpha" / "inside.txt");
  OpenWithFinder(&inside);
  GtkWidget* dialog = nullptr;
  EXPECT_TRUE(screentest::PumpUntil([&] {
    for (GList* w = gtk_window_list_toplevels(); w; w = w->next)
      if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
        dialog = GTK_WIDGET(w->data);
    return dialog != nullptr;
  }));
  ASSERT_NE(dialog, nullptr);
  gdk_display_sync(gdk_display_get_default());  // what GTK asked of X is there to read
  Window shown = GDK_WINDOW_XID(gtk_widget_get_window(dialog));
  Window parent = 0;
  EXPECT_TRUE(XGetTransientForHint(x, shown, &parent));
  EXPECT_EQ(parent, other) << "not attached to the window in use";
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> states;
  if (XGetWindowProperty(x, shown, XInternAtom(x, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(x, reinterpret_cast<Atom*>(data)[i]);
      states.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  EXPECT_THAT(states, ::testing::Contains("_NET_WM_STATE_ABOVE"));
  XDeleteProperty(x, root, XInternAtom(x, "_NET_ACTIVE_WINDOW", False));
  XDestroyWindow(x, other);
  XCloseDisplay(x);
}

// "Open with" in the information window offers the desktop's installed applications: a click
// on the pop-up button, pointing at Applications and a click on an application installed by a
// launcher close the window and open the document with that application.
TEST_F(DesktopInUse, OpenWithOpensTheDocumentWithAnInstalledApplication) {
  const fs::path data = root() / "installed";
  const fs::path entry = data / "applications" / "org.example.Sketch.desktop";
  fs::create_directories(entry.parent_path());
  tb::test::WriteText(entry, "[Desktop Entry]\nType=Application\nName=Sketch Pad\nExec=true %f\n");
  // The person's own applications folder; the machine's stay listed too (GTK reads its image
  // formats from the same data folders).
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  ASSERT_EQ(tb::launch::LinkInstalledApplications(), noErr);

  GtkWidget* submenu = PluginSubmenu("zeta.txt");
  ASSERT_NE(submenu, nullptr);
  int x = 0, y = 0;
  GtkWidget* zeta = ItemNamed(submenu, "zeta.txt");
  ASSERT_TRUE(screentest::CenterOf(zeta, &x, &y));
  screentest::MoveTo(x, y);
  ASSERT_TRUE(screentest::PumpUntil(
      [&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(submenu)) == zeta; }));
  screentest::RunTool({"xdotool", "keydown", "ctrl"});
  screentest::RunTool({"xdotool", "click", "1"});
  screentest::RunTool({"xdotool", "keyup", "ctrl"});
  ASSERT_TRUE(screentest::PumpUntil([] { return InfoWindowName() == "zeta.txt"; }));

  GtkWidget* button = nullptr;
  for (WindowRef window : tb::windows::WindowList()) {
    ControlID id = {'qVRL', 509};
    ControlRef control = nullptr;
    if (GetControlByID(window, &id, &control) == noErr) button = driver_->ControlWidget(control);
  }
  ASSERT_TRUE(screentest::PumpUntil([&] { return button && gtk_widget_get_mapped(button); }));
  screentest::PumpUntil([] { return false; }, 0.3);  // placed where the window settled
  ASSERT_TRUE(screentest::CenterOf(button, &x, &y));
  screentest::Click(x, y, 1);
  // The pop-up button's menu, and a submenu of it, once they show the item.
  auto shownItem = [](const std::string& text) -> GtkWidget* {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
      if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
        found = ItemNamed(child, text);
    }
    g_list_free(windows);
    return found;
  };
  GtkWidget* applications = nullptr;
  ASSERT_TRUE(screentest::PumpUntil([&] { return applications = shownItem("Applications"); }));
  ASSERT_TRUE(screentest::CenterOf(applications, &x, &y));
  screentest::MoveTo(x, y);
  GtkWidget* sketch = nullptr;
  ASSERT_TRUE(screentest::PumpUntil([&] { return sketch = shownItem("Sketch Pad"); }));
  ASSERT_TRUE(screentest::CenterOf(sketch, &x, &y));
  screentest::MoveTo(x, y);
  screentest::RunTool({"xdotool", "click", "1"});

  std::string launched = "launch " + fs::canonical(entry).string() + " " +
                         (fs::canonical(tree_) / "zeta.txt").string();
  EXPECT_TRUE(screentest::PumpUntil([&] { return Journaled(launched); }))
      << ::testing::PrintToString(desktop::finder::Journal());
  EXPECT_TRUE(screentest::PumpUntil([] { return InfoWindowName().empty(); }))
      << "the information window stays";
}

// The Menu key and Shift+F10 open the contextual menu for the selection; Ctrl+W closes the
// window.
TEST_F(DesktopInUse, MenuKeyShiftF10AndCtrlW) {
  browser_->Open(tree_.string(), (tree_ / "zeta.txt").string());
  GtkWidget* view = browser_->IconView(tree_.string());
  ASSERT_TRUE(screentest::PumpUntil([&] { return view && gtk_widget_has_focus(view); }))
      << "a new window takes the keyboard";
  for (const char* key : {"Menu", "shift+F10"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(screentest::RunTool({"xdotool", "key", key}));
    ASSERT_TRUE(screentest::PumpUntil([&] { return tracking_->menu() != nullptr; }));
    // The menu is the selected file's: the plug-in's submenu lists no folder's items.
    GtkWidget* root = driver_->MenuWidget(tracking_->menu());
    ASSERT_TRUE(screentest::PumpUntil([&] { return root && gtk_widget_get_mapped(root); }));
    GtkWidget* plugin = ItemNamed(root, "Vantorel");
    int x = 0, y = 0;
    ASSERT_TRUE(plugin && screentest::CenterOf(plugin, &x, &y));
    screentest::MoveTo(x, y);
    GtkWidget* submenu = nullptr;
    ASSERT_TRUE(screentest::PumpUntil([&] {
      submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(plugin));
      return submenu && gtk_widget_get_mapped(submenu) && !screentest::Items(submenu).empty();
    }));
    EXPECT_THAT(screentest::Texts(submenu), ::testing::Not(::testing::Contains("Alpha")));
    screentest::RunTool({"xdotool", "key", "Escape"});
    ASSERT_TRUE(screentest::PumpUntil([&] { return tracking_->menu() == nullptr; }));
    screentest::PumpUntil([&] { return gtk_widget_has_focus(view); });
  }
  ASSERT_TRUE(screentest::RunTool({"xdotool", "key", "ctrl+w"}));
  EXPECT_TRUE(screentest::PumpUntil([&] { return !browser_->HasWindows(); }));
}

// A window a menu choice opens takes the keyboard at once, with no window manager to give it:
// Ctrl+W closes that window, not the folder window behind it.
TEST_F(DesktopInUse, AWindowAChoiceOpensTakesTheKeyboard) {
  GtkWidget* submenu = PluginSubmenu("Alpha");
  ASSERT_NE(submenu, nullptr);
  int x = 0, y = 0;
  ASSERT_TRUE(screentest::CenterOf(ItemNamed(submenu, "Vantorel Preferences\u2026"), &x, &y));
  screentest::Click(x, y, 1);
  GtkWidget* prefs = nullptr;
  ASSERT_TRUE(screentest::PumpUntil([&] {
    for (WindowRef window : tb::windows::WindowList()) {
      GtkWidget* shown = driver_->WindowWidget(window);
      if (shown && gtk_widget_get_mapped(shown)) prefs = shown;
    }
    return prefs != nullptr;
  }));
  EXPECT_TRUE(screentest::PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(prefs)); }))
      << screentest::Screenshot("prefs-focus.png");
  ASSERT_TRUE(screentest::RunTool({"xdotool", "key", "ctrl+w"}));
  EXPECT_TRUE(screentest::PumpUntil([&] {
    for (WindowRef window : tb::windows::WindowList())
      if (GtkWidget* shown = driver_->WindowWidget(window); shown && gtk_widget_get_mapped(shown))
        return false;
    return true;
  }));
  EXPECT_TRUE(browser_->HasWindows()) << "Ctrl+W closed the folder window behind";
}

// Screen readers name each item of a folder window by its name, and the items' view by its
// folder.
TEST_F(DesktopInUse, ItemsHaveAccessibleNames) {
  browser_->Open(tree_.string());
  GtkWidget* view = browser_->IconView(tree_.string());
  ASSERT_TRUE(screentest::PumpUntil([&] { return view && gtk_widget_get_mapped(view); }));
  AtkObject* accessible = gtk_widget_get_accessible(view);
  EXPECT_STREQ(atk_object_get_name(accessible), "Tree");
  std::vector<std::string> names;
  for (int i = 0; i < atk_object_get_n_accessible_children(accessible); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(accessible, i);
    const char* name = child ? atk_object_get_name(child) : nullptr;
    names.push_back(name ? name : "");
    if (child) g_object_unref(child);
  }
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ::testing::ElementsAre("Alpha", "zeta.txt"));
}

}  // namespace
