// A window's controls as GTK laid them out, held to what a person needs: every visible control
// whole (given at least its natural size), inside the frame the toolbox gives it and inside the
// window's content as the interface file sizes them, and no two of them on top of each other. A
// group box may hold controls, below its title.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <GtkDriver.h>
#include <WindowView.h>

namespace screentest {

struct PlacedControl {
  std::string name;  // for messages: kind and words
  GtkWidget* widget = nullptr;
  GdkRectangle box{};    // in the content's coordinates
  GdkRectangle frame{};  // where the toolbox has it (the interface file's bounds)
};

inline std::string ControlName(const tb::windows::ControlView& c, GtkWidget* widget) {
  std::string words;
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
    words = gtk_button_get_label(GTK_BUTTON(widget));
  else if (GTK_IS_LABEL(widget))
    words = gtk_label_get_text(GTK_LABEL(widget));
  else if (GTK_IS_FRAME(widget) && gtk_frame_get_label(GTK_FRAME(widget)))
    words = gtk_frame_get_label(GTK_FRAME(widget));
  if (words.size() > 24) words = words.substr(0, 24) + "...";
  return G_OBJECT_TYPE_NAME(widget) + std::string(" #") + std::to_string(c.id.id) + " \"" + words +
         "\"";
}

inline std::string Describe(const GdkRectangle& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.x) +
         "," + std::to_string(r.y) + ")";
}

// The visible controls of a window the driver shows.
inline std::vector<PlacedControl> PlacedControls(const tb::drivers::gtk::Driver& driver,
                                                 const tb::windows::WindowView& view) {
  std::vector<PlacedControl> placed;
  for (const auto& c : view.controls) {
    GtkWidget* widget = driver.ControlWidget(c.ref);
    if (!widget || !gtk_widget_get_visible(widget)) continue;
    GtkAllocation content, box;
    gtk_widget_get_allocation(gtk_widget_get_parent(widget), &content);
    gtk_widget_get_allocation(widget, &box);
    box.x -= content.x;
    box.y -= content.y;
    GdkRectangle frame{c.bounds.left, c.bounds.top, c.bounds.right - c.bounds.left,
                       c.bounds.bottom - c.bounds.top};
    placed.push_back({ControlName(c, widget), widget, box, frame});
  }
  return placed;
}

inline bool Inside(const GdkRectangle& inner, const GdkRectangle& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Whether `inner` sits in the group box `frame`, clear of its title.
inline bool InGroup(const PlacedControl& inner, const PlacedControl& frame) {
  if (!GTK_IS_FRAME(frame.widget) || !Inside(inner.box, frame.box)) return false;
  GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(frame.widget));
  if (!title || !gtk_widget_get_visible(title)) return true;
  GtkAllocation label;
  gtk_widget_get_allocation(title, &label);
  GtkAllocation content;
  gtk_widget_get_allocation(gtk_widget_get_parent(frame.widget), &content);
  return inner.box.y >= label.y - content.y + label.height;
}

// Each fault of the window's layout, as a sentence; none when every control shows whole and apart.
inline std::vector<std::string> LayoutFaults(const tb::drivers::gtk::Driver& driver,
                                             const tb::windows::WindowView& view) {
  std::vector<std::string> faults;
  std::vector<PlacedControl> placed = PlacedControls(driver, view);
  GdkRectangle window{0, 0, view.bounds.right - view.bounds.left,
                      view.bounds.bottom - view.bounds.top};
  for (const auto& p : placed) {
    GtkRequisition minimum, natural;
    gtk_widget_get_preferred_size(p.widget, &minimum, &natural);
    int naturalHeight = natural.height;
    if (gtk_widget_get_request_mode(p.widget) == GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
      int least = 0;
      gtk_widget_get_preferred_height_for_width(p.widget, p.box.width, &least, &naturalHeight);
    }
    if (p.box.width < natural.width || p.box.height < naturalHeight) {
      faults.push_back(p.name + " is clipped: " + Describe(p.box) + ", needs " +
                       std::to_string(natural.width) + "x" + std::to_string(naturalHeight));
    }
    // Drawn beyond its frame, a control takes clicks the toolbox gives to whatever lies there.
    if (!Inside(p.box, p.frame))
      faults.push_back(p.name + " outgrows its frame " + Describe(p.frame) + ": " +
                       Describe(p.box));
    if (!Inside(p.box, window))
      faults.push_back(p.name + " reaches past the window's " + Describe(window) + ": " +
                       Describe(p.box));
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const PlacedControl& a = placed[i];
      const PlacedControl& b = placed[j];
      if (!gdk_rectangle_intersect(&a.box, &b.box, nullptr) || InGroup(a, b) || InGroup(b, a))
        continue;
      faults.push_back(a.name + " " + Describe(a.box) + " overlaps " + b.name + " " +
                       Describe(b.box));
    }
  }
  return faults;
}

}  // namespace screentest
