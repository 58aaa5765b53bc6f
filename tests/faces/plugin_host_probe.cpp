// Must not compile: the host and driver interface is for the desktop and drivers, not for the
// deliverables.
#include <HostVolumes.h>
