// Every Core Foundation piece the toolbox offers, for code that wants them all at once.
#pragma once

#include <CFArray.h>
#include <CFBase.h>
#include <CFBundle.h>
#include <CFPlugIn.h>
#include <CFPlugInCOM.h>
#include <CFString.h>
#include <CFURL.h>
#include <CFUUID.h>
#include <TextEncodingConverter.h>
