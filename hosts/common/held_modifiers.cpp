/*
 * Reads the modifier keys held now from whichever GDK the process has already loaded, looking its
 * functions up by name at run time. The GTK 4 path, through the default seat's keyboard device, is
 * tried first. The GTK 3 path, through the display's keymap, comes next. Both end in
 * ModifiersFromGdkState, and the result is 0 when there is no default display or neither set of
 * functions is found.
 */
#include "held_modifiers.h"

#include <dlfcn.h>

#include "menu_client.h"

namespace vantorel::hosts {
namespace {

template <typename F>
F Loaded(const char* name) {
  // RTLD_DEFAULT searches the global symbols of everything already loaded; a missing symbol yields
  // a null function pointer, which callers test before calling.
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

uint32_t HeldModifiers() {
  using GetDisplay = void* (*)();
  auto display = Loaded<GetDisplay>("gdk_display_get_default");
  void* shown = display ? display() : nullptr;
  if (!shown) return 0;
  // GTK 4: the keyboard device of the display's seat.
  auto seat = Loaded<void* (*)(void*)>("gdk_display_get_default_seat");
  auto keyboard = Loaded<void* (*)(void*)>("gdk_seat_get_keyboard");
  auto deviceState = Loaded<unsigned (*)(void*)>("gdk_device_get_modifier_state");
  if (seat && keyboard && deviceState) {
    void* device = keyboard(seat(shown));
    return device ? ModifiersFromGdkState(deviceState(device)) : 0;
  }
  // GTK 3: the display's keymap.
  auto keymap = Loaded<void* (*)(void*)>("gdk_keymap_get_for_display");
  auto keymapState = Loaded<unsigned (*)(void*)>("gdk_keymap_get_modifier_state");
  if (keymap && keymapState) return ModifiersFromGdkState(keymapState(keymap(shown)));
  return 0;
}

}  // namespace vantorel::hosts
