/* Every header of the toolbox's API builds as C11: plug-ins written in C, or built by another
   compiler, include the same declarations as the project's own C++ code. */
#include <AEDataModel.h>
#include <Aliases.h>
#include <AppleEvents.h>
#include <CFArray.h>
#include <CFBase.h>
#include <CFBundle.h>
#include <CFBundleResources.h>
#include <CFPlugIn.h>
#include <CFPlugInCOM.h>
#include <CFString.h>
#include <CFURL.h>
#include <CFUUID.h>
#include <CarbonEventLoop.h>
#include <CarbonEvents.h>
#include <ContextualMenuPlugins.h>
#include <Controls.h>
#include <CoreFoundation.h>
#include <DescriptorTypes.h>
#include <Events.h>
#include <Files.h>
#include <FourCharCodes.h>
#include <HIToolbar.h>
#include <IBCarbonRuntime.h>
#include <IconServices.h>
#include <LaunchServices.h>
#include <MacErrors.h>
#include <MacMemory.h>
#include <MacTypes.h>
#include <MacWindows.h>
#include <Menus.h>
#include <PascalStrings.h>
#include <Processes.h>
#include <QuickdrawText.h>
#include <Resources.h>
#include <TextEncodingConverter.h>

/* CFSTR, a macro over a C++ call for the project's code, has a C form. */
CFStringRef ProbeCString(void) {
  return CFSTR("probe");
}
