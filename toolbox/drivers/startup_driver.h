// The screen driver picked when an application's event loop starts, from the environment:
//
//   VANTOREL_DRIVER=script VANTOREL_SCRIPT=<file, or - for standard input>
//       the user's actions are read from the script, one a line, as the loop runs (see
//       app_script.h); what the user would see is written to standard output. The application
//       quits at the end of the script.
//   VANTOREL_DRIVER unset, empty or "none": no driver (the loop sleeps when idle).
//
// A program that set a driver of its own keeps it. An unknown driver is reported on standard
// error and the loop runs without one.
#pragma once

namespace tb::drivers {

// Called by RunApplicationEventLoop; does its work once per process.
void StartDriverFromEnvironment();

}  // namespace tb::drivers
