/*
 * Reads a PNG through libpng's simplified API, flattens it to 8-bit RGB over white, and hands the
 * pixels to the picture encoder. Each failure sets *error and returns an empty vector, and the
 * file closes through the unique_ptr deleter on every path.
 */
#include "tools/png_picture.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "toolbox/pictures/pict_encode.h"

std::vector<unsigned char> PictureFromPng(const std::string& path, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    *error = "cannot read " + path;
    return {};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    *error = path + ": " + image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGB;  // composited over the background below
  // Checked before the pixel buffer is allocated.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    *error = path + ": a picture is 1 to 4096 pixels a side";
    return {};
  }
  // Three bytes per pixel, so a 100 by 50 image needs 15000 bytes.
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return {};
  }
  auto picture = tb::pictures::EncodePicture(static_cast<int>(image.width),
                                             static_cast<int>(image.height), rgb);
  if (picture.empty()) *error = path + ": cannot encode the picture";
  return picture;
}
