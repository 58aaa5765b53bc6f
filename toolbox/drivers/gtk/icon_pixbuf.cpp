#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "toolbox/drivers/gtk/GtkDriver.h"
#include "toolbox/host/IconView.h"

namespace tb::drivers::gtk {
namespace {

uint32_t BE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Element {
  uint32_t type = 0;
  std::span<const uint8_t> data;
};

// The family's elements; a malformed family yields those read before the fault.
std::vector<Element> Elements(std::span<const uint8_t> family) {
  std::vector<Element> out;
  if (family.size() < 8 || BE32(family.data()) != 'icns') return out;
  size_t end = std::min<size_t>(BE32(family.data() + 4), family.size());
  size_t at = 8;
  while (at + 8 <= end) {
    uint32_t length = BE32(family.data() + at + 4);
    if (length < 8 || length > end - at) break;
    out.push_back({BE32(family.data() + at), family.subspan(at + 8, length - 8)});
    at += length;
  }
  return out;
}

// The 24-bit elements hold each channel in turn, run-length coded: a byte below 0x80 copies
// that many plus one bytes, one above repeats the next byte (value - 125) times. Data of
// exactly the raw size is taken as uncompressed, as some writers store small icons.
std::optional<std::vector<uint8_t>> Channels(std::span<const uint8_t> data, size_t pixels) {
  std::vector<uint8_t> out;
  out.reserve(pixels * 3);
  if (data.size() == pixels * 3) {
    // Raw RGB triples: reorder them to planes.
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < pixels; ++i) out.push_back(data[i * 3 + c]);
    return out;
  }
  size_t at = 0;
  while (out.size() < pixels * 3 && at < data.size()) {
    uint8_t code = data[at++];
    if (code < 0x80) {
      size_t count = code + 1u;
      if (count > data.size() - at || out.size() + count > pixels * 3) return std::nullopt;
      out.insert(out.end(), data.begin() + at, data.begin() + at + count);
      at += count;
    } else {
      size_t count = code - 125u;
      if (at >= data.size() || out.size() + count > pixels * 3) return std::nullopt;
      out.insert(out.end(), count, data[at++]);
    }
  }
  if (out.size() != pixels * 3) return std::nullopt;
  return out;
}

GdkPixbuf* FromPng(std::span<const uint8_t> data, int size) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, size, size);
  GdkPixbuf* result = nullptr;
  if (gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) result = g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return result;
}

}  // namespace

GdkPixbuf* DecodeIconFamily(std::span<const uint8_t> family, int size) {
  std::vector<Element> elements = Elements(family);
  uint32_t colorType = size <= 16 ? 'is32' : 'il32';
  uint32_t maskType = size <= 16 ? 's8mk' : 'l8mk';
  int side = size <= 16 ? 16 : 32;
  const Element* color = nullptr;
  const Element* mask = nullptr;
  for (const Element& e : elements) {
    if (e.type == colorType) color = &e;
    if (e.type == maskType) mask = &e;
  }
  size_t pixels = size_t(side) * side;
  if (color) {
    if (auto planes = Channels(color->data, pixels)) {
      GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
      guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
      int stride = gdk_pixbuf_get_rowstride(pixbuf);
      bool masked = mask && mask->data.size() >= pixels;
      for (size_t i = 0; i < pixels; ++i) {
        guchar* p = rows + (i / side) * stride + (i % side) * 4;
        p[0] = (*planes)[i];
        p[1] = (*planes)[pixels + i];
        p[2] = (*planes)[2 * pixels + i];
        p[3] = masked ? mask->data[i] : 255;
      }
      if (side == size) return pixbuf;
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
      g_object_unref(pixbuf);
      return scaled;
    }
  }
  // Without the classic element of that size: any PNG-coded element, scaled.
  for (const Element& e : elements) {
    if (e.data.size() > 8 && e.data[0] == 0x89 && e.data[1] == 'P' && e.data[2] == 'N') {
      if (GdkPixbuf* pixbuf = FromPng(e.data, size)) return pixbuf;
    }
  }
  // A family holding only the other size: scale that one.
  if (size <= 16) {
    if (GdkPixbuf* large = DecodeIconFamilyExact(family, 32)) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(large, size, size, GDK_INTERP_BILINEAR);
      g_object_unref(large);
      return scaled;
    }
  }
  return nullptr;
}

GdkPixbuf* DecodeIconFamilyExact(std::span<const uint8_t> family, int size) {
  // Only the 24-bit element of that size: no fallback, so the two sizes cannot recurse.
  std::vector<Element> elements = Elements(family);
  for (const Element& e : elements) {
    if (e.type == (size <= 16 ? 'is32' : 'il32')) return DecodeIconFamily(family, size);
  }
  return nullptr;
}

GdkPixbuf* IconPixbuf(IconRef icon, int size) {
  if (!icon) return nullptr;
  return DecodeIconFamily(tb::icons::FamilyData(icon), size);
}

}  // namespace tb::drivers::gtk
