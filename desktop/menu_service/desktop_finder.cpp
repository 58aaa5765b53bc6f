/*
 * Wraps the Finder's openFolder and reveal callbacks so that each first asks the session bus
 * whether a file manager owns the FileManager1 name. When one does, it sends a one-URI ShowFolders
 * or ShowItems call without waiting for the reply. Only when no owner answers does the request go
 * to the fallback callback.
 */
#include "desktop/menu_service/desktop_finder.h"

#include <string>

#include <HostItems.h>

namespace desktop::menu_service {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
// The bus answers at once; a file manager that does not is left to itself.
constexpr int kAskMs = 500;

bool FileManagerRuns(GDBusConnection* bus) {
  // A synchronous NameHasOwner call waits at most kAskMs; an error or timeout gives no reply and
  // counts as no file manager running.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kFileManager), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kAskMs,
      nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// ShowFolders or ShowItems with one URI, not waiting for the file manager's answer.
bool Show(GDBusConnection* bus, const char* method, const std::string& path) {
  if (!FileManagerRuns(bus)) return false;
  std::string uri = "file://" + tb::files::EscapedPath(path);
  const gchar* uris[] = {uri.c_str(), nullptr};
  // The empty second argument is the startup id. No reply callback is given, so a failure inside
  // the file manager never reaches the fallback.
  g_dbus_connection_call(bus, kFileManager, "/org/freedesktop/FileManager1", kFileManager, method,
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
  return true;
}

}  // namespace

finder::Callbacks ToPersonsDesktop(GDBusConnection* bus, finder::Callbacks fallback) {
  // Copying the fallback keeps its other callbacks; only openFolder and reveal are replaced, each
  // capturing the fallback's own function as next.
  finder::Callbacks callbacks = fallback;
  callbacks.openFolder = [bus, next = fallback.openFolder](const std::string& folder) {
    if (!Show(bus, "ShowFolders", folder) && next) next(folder);
  };
  callbacks.reveal = [bus, next = fallback.reveal](const std::string& folder,
                                                   const std::string& item) {
    // Only the item goes to ShowItems, which selects it in its folder; the folder itself is passed
    // on only to the fallback.
    if (!Show(bus, "ShowItems", item) && next) next(folder, item);
  };
  return callbacks;
}

}  // namespace desktop::menu_service
