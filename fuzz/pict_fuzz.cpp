// The picture reader on arbitrary bytes: it either refuses them or gives exactly the frame's
// pixels, never reading outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "toolbox/host/PictureView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto pixels = tb::pictures::DecodePicture({data, size});
  if (!pixels.rgb.empty() &&
      pixels.rgb.size() != static_cast<size_t>(pixels.width) * pixels.height * 3) {
    abort();
  }
  return 0;
}
