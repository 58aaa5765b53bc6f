// Installer: installs the contextual-menu plug-in beside it into the system's
// "Contextual Menu Items", or removes it from there.
#include <CarbonEventLoop.h>

#include "installer/installer.h"

int main() {
  StartInstaller();
  RunApplicationEventLoop();
  return 0;
}
