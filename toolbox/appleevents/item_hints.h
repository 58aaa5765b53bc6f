// The paths of the folders holding an event's items (typeFSS descriptors outside the system
// disk), carried with the event to another process as the attribute 'fsph' (UTF-8 lines of
// "vRefNum parID path"), so that the receiver finds those items by ID as the sender does.
#pragma once

#include <AEDataModel.h>

namespace tb::ae {

void AttachItemHints(AppleEvent* event);
// Reads the attribute of a received event; malformed lines are skipped.
void ApplyItemHints(const AppleEvent* event);

}  // namespace tb::ae
