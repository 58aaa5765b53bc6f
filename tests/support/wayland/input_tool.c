// A pointer and a keyboard for a Wayland compositor that has no input device (a headless one
// in the tests): virtual devices that live as long as this program, driven by lines on standard
// input:
//   move X Y       the pointer to (X, Y) of the output layout
//   press B        button B pressed (1 left, 2 middle, 3 right); release B lets it go
//   key COMBO      a key with modifiers, named as xdotool names them ("shift+F10", "Return")
//   down NAME      a key held (a modifier while the pointer clicks); up NAME lets it go
//   type TEXT      the text typed, key by key, from a US keyboard
// Each line is answered "ok" once the compositor has it, or "error ..." when it cannot be done.
// The devices must outlive single commands: while they exist the seat has a pointer and a
// keyboard, and clients keep theirs (a menu open under them stays open, and keeps the keys).
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-v1-client.h"
#include "virtual-pointer-v1-client.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* pointerManager;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;
static int32_t layoutWidth, layoutHeight;

static struct wl_display* display;
static struct zwlr_virtual_pointer_v1* pointer;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct xkb_keymap* keymap;
static struct xkb_state* keyState;

static void OutputGeometry(void* data, struct wl_output* output, int32_t x, int32_t y,
                           int32_t physicalWidth, int32_t physicalHeight, int32_t subpixel,
                           const char* make, const char* model, int32_t transform) {}
static void OutputMode(void* data, struct wl_output* output, uint32_t flags, int32_t width,
                       int32_t height, int32_t refresh) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) && width > layoutWidth) layoutWidth = width;
  if ((flags & WL_OUTPUT_MODE_CURRENT) && height > layoutHeight) layoutHeight = height;
}
static void OutputDone(void* data, struct wl_output* output) {}
static void OutputScale(void* data, struct wl_output* output, int32_t factor) {}
static const struct wl_output_listener kOutputListener = {
    .geometry = OutputGeometry, .mode = OutputMode, .done = OutputDone, .scale = OutputScale};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointerManager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboardManager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0) {
    struct wl_output* output = wl_registry_bind(registry, name, &wl_output_interface, 2);
    wl_output_add_listener(output, &kOutputListener, NULL);
  }
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {}
static const struct wl_registry_listener kRegistryListener = {.global = Global,
                                                              .global_remove = GlobalRemove};

static uint32_t Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static uint32_t ButtonCode(int button) {
  switch (button) {
    case 1:
      return BTN_LEFT;
    case 2:
      return BTN_MIDDLE;
    case 3:
      return BTN_RIGHT;
    default:
      return 0;
  }
}

// The US keymap, handed to the compositor as every keyboard hands its own.
static int StartKeyboard(void) {
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!keymap) return 0;
  keyState = xkb_state_new(keymap);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  size_t size = strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) return 0;
  free(text);
  keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  return 1;
}

// The key producing `keysym`, and whether Shift is needed for it; 0 when no key does.
static xkb_keycode_t KeyFor(xkb_keysym_t keysym, int* shifted) {
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* syms = NULL;
      int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
      for (int i = 0; i < count; ++i) {
        if (syms[i] != keysym) continue;
        *shifted = (int)level;
        return code;
      }
    }
  }
  return 0;
}

static void SendKey(xkb_keycode_t code, int pressed) {
  // The protocol's keys are the kernel's codes, 8 below XKB's.
  zwp_virtual_keyboard_v1_key(
      keyboard, Now(), code - 8,
      pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(keyState, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  zwp_virtual_keyboard_v1_modifiers(
      keyboard, xkb_state_serialize_mods(keyState, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(keyState, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE));
}

// A key by its xdotool name: a keysym name, or a modifier's short name.
static xkb_keycode_t NamedKey(const char* name) {
  static const char* const kModifiers[][2] = {{"ctrl", "Control_L"}, {"control", "Control_L"},
                                              {"shift", "Shift_L"},  {"alt", "Alt_L"},
                                              {"super", "Super_L"},  {"meta", "Meta_L"}};
  for (size_t i = 0; i < sizeof kModifiers / sizeof kModifiers[0]; ++i)
    if (strcmp(name, kModifiers[i][0]) == 0) name = kModifiers[i][1];
  xkb_keysym_t keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (keysym == XKB_KEY_NoSymbol) keysym = xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
  int shifted = 0;
  return keysym == XKB_KEY_NoSymbol ? 0 : KeyFor(keysym, &shifted);
}

// "ctrl+shift+F10": the modifiers down in turn, the key pressed and let go, the modifiers up.
static int Combo(char* combo) {
  xkb_keycode_t held[8];
  int count = 0;
  for (char* part = strtok(combo, "+"); part; part = strtok(NULL, "+")) {
    if (count == 8) return 0;
    if (!(held[count++] = NamedKey(part))) return 0;
  }
  if (count == 0) return 0;
  for (int i = 0; i < count; ++i) SendKey(held[i], 1);
  for (int i = count - 1; i >= 0; --i) SendKey(held[i], 0);
  return 1;
}

static int Type(const char* text) {
  const xkb_keycode_t shift = NamedKey("shift");
  for (const char* at = text; *at; ++at) {
    if ((unsigned char)*at >= 0x80) return 0;  // not on a US keyboard
    int shifted = 0;
    xkb_keycode_t code = KeyFor(xkb_utf32_to_keysym((uint32_t)*at), &shifted);
    if (!code) return 0;
    if (shifted) SendKey(shift, 1);
    SendKey(code, 1);
    SendKey(code, 0);
    if (shifted) SendKey(shift, 0);
    wl_display_roundtrip(display);
    usleep(10000);  // a person's pace: some clients drop keys that come all at once
  }
  return 1;
}

static int Follow(char* line) {
  int x = 0, y = 0, button = 0;
  char name[64];
  if (sscanf(line, "move %d %d", &x, &y) == 2) {
    if (x < 0 || y < 0 || x >= layoutWidth || y >= layoutHeight) return 0;
    zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), (uint32_t)x, (uint32_t)y,
                                            (uint32_t)layoutWidth, (uint32_t)layoutHeight);
    zwlr_virtual_pointer_v1_frame(pointer);
    return 1;
  }
  if (sscanf(line, "press %d", &button) == 1 || sscanf(line, "release %d", &button) == 1) {
    if (!ButtonCode(button)) return 0;
    zwlr_virtual_pointer_v1_button(
        pointer, Now(), ButtonCode(button),
        line[0] == 'p' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    return 1;
  }
  if (sscanf(line, "key %63s", name) == 1) return Combo(name);
  if (sscanf(line, "down %63s", name) == 1 || sscanf(line, "up %63s", name) == 1) {
    xkb_keycode_t code = NamedKey(name);
    if (code) SendKey(code, line[0] == 'd');
    return code != 0;
  }
  if (strncmp(line, "type ", 5) == 0) return Type(line + 5);
  return 0;
}

int main(void) {
  display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "input tool: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, NULL);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);  // the outputs' modes
  if (!pointerManager || !keyboardManager || !seat || layoutWidth <= 0 || layoutHeight <= 0) {
    fprintf(stderr,
            "input tool: the compositor offers no virtual pointer or keyboard, or no "
            "output\n");
    return 1;
  }
  pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
  if (!StartKeyboard()) {
    fprintf(stderr, "input tool: no US keymap (xkeyboard-config)\n");
    return 1;
  }
  wl_display_roundtrip(display);
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready %d %d\n", layoutWidth, layoutHeight);

  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = '\0';
    int done = Follow(line);
    if (wl_display_roundtrip(display) < 0) {
      fprintf(stderr, "input tool: the compositor went away\n");
      return 1;
    }
    if (done) {
      printf("ok\n");
    } else {
      printf("error: cannot follow %s\n", line);
    }
  }
  wl_display_disconnect(display);
  return 0;
}
