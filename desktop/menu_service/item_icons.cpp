#include "desktop/menu_service/item_icons.h"

#include <gio/gio.h>

#include <filesystem>
#include <fstream>

#include <GtkDriver.h>

namespace desktop::menu_service {
namespace {

// Past this many distinct icons one is let go for each new one: a plug-in handing out a new
// IconRef per item would otherwise grow the table without end.
constexpr size_t kMaxIcons = 512;

std::string WriteOnce(const std::string& folder, const std::vector<unsigned char>& png) {
  gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, png.data(), png.size());
  std::filesystem::path file = std::filesystem::path(folder) / (std::string(sum) + ".png");
  g_free(sum);
  std::error_code error;
  if (std::filesystem::exists(file, error)) return file.string();
  std::filesystem::create_directories(folder, error);
  // Named by content, so any file already there holds the same bytes; a partial one never
  // carries the final name.
  std::filesystem::path partial = file;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) return "";
  }
  std::filesystem::rename(partial, file, error);
  return error ? "" : file.string();
}

}  // namespace

ItemIcons::~ItemIcons() {
  for (auto& [icon, image] : icons_) ReleaseIconRef(icon);
}

const ItemIcon* ItemIcons::Find(IconRef icon) {
  if (!icon) return nullptr;
  auto it = icons_.find(icon);
  if (it != icons_.end()) return it->second.png.empty() ? nullptr : &it->second;
  if (icons_.size() >= kMaxIcons) {
    ReleaseIconRef(icons_.begin()->first);
    icons_.erase(icons_.begin());
  }
  ItemIcon image;
  if (GdkPixbuf* pixbuf = tb::drivers::gtk::IconPixbuf(icon, 16)) {
    gchar* buffer = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)) {
      image.png.assign(buffer, buffer + size);
      image.file = WriteOnce(folder_, image.png);
    }
    g_free(buffer);
    g_object_unref(pixbuf);
  }
  AcquireIconRef(icon);
  it = icons_.emplace(icon, std::move(image)).first;
  return it->second.png.empty() ? nullptr : &it->second;
}

}  // namespace desktop::menu_service
