#include "toolbox/drivers/startup_driver.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "toolbox/drivers/app_script.h"
#include "toolbox/host/ScreenDriver.h"

namespace tb::drivers {
namespace {

// The GTK driver module beside the toolbox library; nullptr (with a message) when it cannot be
// loaded or finds no display.
ScreenDriver* LoadGtkDriver() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&StartDriverFromEnvironment), &self) || !self.dli_fname) {
    return nullptr;
  }
  std::filesystem::path module =
      std::filesystem::path(self.dli_fname).parent_path() / "libvantorel-toolbox-gtk.so";
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "toolbox: cannot load the GTK driver: %s\n", dlerror());
    return nullptr;
  }
  using Create = ScreenDriver* (*)();
  auto create = reinterpret_cast<Create>(dlsym(handle, "VantorelCreateScreenDriver"));
  ScreenDriver* driver = create ? create() : nullptr;
  if (!driver) std::fprintf(stderr, "toolbox: the GTK driver found no display\n");
  return driver;  // the module stays loaded for the life of the process
}

}  // namespace

void StartDriverFromEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  if (CurrentScreenDriver()) return;
  const char* chosen = getenv("VANTOREL_DRIVER");
  std::string driver = chosen ? chosen : "";
  if (driver.empty() || driver == "none") return;
  if (driver == "gtk") {
    if (ScreenDriver* gtk = LoadGtkDriver()) SetScreenDriver(gtk);
    return;
  }
  if (driver != "script") {
    std::fprintf(stderr, "toolbox: unknown VANTOREL_DRIVER \"%s\"; running without a driver\n",
                 driver.c_str());
    return;
  }
  const char* file = getenv("VANTOREL_SCRIPT");
  std::unique_ptr<std::istream> in;
  if (file && std::string(file) == "-") {
    in = std::make_unique<std::istream>(std::cin.rdbuf());
  } else if (file && *file) {
    auto stream = std::make_unique<std::ifstream>(file);
    if (!*stream) {
      std::fprintf(stderr, "toolbox: cannot read VANTOREL_SCRIPT %s\n", file);
      return;
    }
    in = std::move(stream);
  } else {
    std::fprintf(stderr, "toolbox: VANTOREL_DRIVER=script needs VANTOREL_SCRIPT\n");
    return;
  }
  // Lives as long as the process: the loop may run again after the script quit it once.
  static AppScriptDriver* script = new AppScriptDriver(std::move(in), std::cout);
  SetScreenDriver(script);
}

}  // namespace tb::drivers
