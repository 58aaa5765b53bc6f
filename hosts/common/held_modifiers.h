// The modifier keys held now, in the menu service's bits, read from the GDK the file manager
// runs: GTK 3 or GTK 4, found at run time so that an extension links neither (a GTK 3 library
// in a GTK 4 file manager would break it).
#pragma once

#include <cstdint>

namespace vantorel::hosts {

uint32_t HeldModifiers();

}  // namespace vantorel::hosts
