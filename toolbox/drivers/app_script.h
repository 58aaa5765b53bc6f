// A script of a user's actions on an application's menu bar and windows, carried out one line
// a turn of the event loop. Every line is echoed as "> <line>"; a line that cannot be carried
// out prints "error: line N: ..." and the script goes on.
//
//   menu TITLE ITEM        chooses the item (by text) of the menu bar's menu (by title)
//   key cmd+C              the menu bar's item with Command-key C (letters in either case)
//   menus                  prints the menu bar: each menu and item, with "(disabled)" marks
//   windows, show, click, type, key W KEY, toolbar, toolbar-button, popup, close
//                          the script driver's window commands (ScriptInput.h)
//   wait SECONDS           lets the loop run (timers, Apple events) that long before the next line
//   quit                   quits the application's event loop
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "toolbox/host/ScriptInput.h"

namespace tb::drivers {

class AppScriptDriver : public script::Driver {
 public:
  AppScriptDriver(std::unique_ptr<std::istream> in, std::ostream& out);
  void WaitForInput(EventTimeout maxSeconds) override;

 private:
  void Run(const script::Command& command);
  void Fail(const script::Command& command, const std::string& message);

  std::unique_ptr<std::istream> in_;
  script::Reader reader_;
  std::ostream& out_;
  double waitUntil_ = 0;  // GetCurrentEventTime() before which no line is read
  bool ended_ = false;
};

}  // namespace tb::drivers
