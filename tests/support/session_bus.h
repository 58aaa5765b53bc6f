// A private session bus for one test: a dbus-daemon of its own whose activatable services are
// the build's (the menu service among them), so a test's clients start them as a person's
// file manager would. Activated services inherit the environment the bus was started with.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tb::test {

class SessionBus {
 public:
  // Starts the bus with the services of `serviceDirs` (the first one naming a service wins);
  // sets DBUS_SESSION_BUS_ADDRESS. Empty, or why there is no bus.
  std::string Start(const std::filesystem::path& workDir,
                    const std::vector<std::filesystem::path>& serviceDirs) {
    std::filesystem::create_directories(workDir);
    std::filesystem::path config = workDir / "session.conf";
    std::ofstream file(config);
    file << "<busconfig><type>session</type><listen>unix:dir=" << workDir.string()
         << "</listen><auth>EXTERNAL</auth>";
    for (const auto& dir : serviceDirs) file << "<servicedir>" << dir.string() << "</servicedir>";
    file << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    file.close();
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::string option = "--config-file=" + config.string();
      execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--nofork", "--print-address=1",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    if (address.empty()) return "dbus-daemon did not start (scripts/setup.sh installs it)";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
      std::string why = error ? error->message : "cannot connect";
      if (error) g_error_free(error);
      return why;
    }
    return "";
  }
  void Stop() {
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
      connection_ = nullptr;
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  ~SessionBus() { Stop(); }

  GDBusConnection* connection() const { return connection_; }

  // The process owning `name` on the bus, or 0.
  pid_t OwnerPid(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
  }

 private:
  pid_t pid_ = 0;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace tb::test
