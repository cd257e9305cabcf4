// The Qt 6 Widgets backend of the dialog layer: every dialog of the model
// becomes a real window whose widgets mirror the model (ids, texts,
// visibility, check states, focus, tab order, the default button, the icon),
// and whose user actions go back to the model. This header names no Qt type,
// so that only the backend includes Qt.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "flatmaker/dlg/platform.h"

namespace zmt::flat::qt {

// The line to print when the environment names no display (nor Qt's
// offscreen platform); none when it names one.
std::optional<std::string> missing_display(const std::string& program);

// The Qt application of the process, made with the program's name as its
// only argument. A display that cannot be opened ends the process with one
// line on standard error and status 1. The numeric locale is set back to "C"
// after Qt has chosen the user's locale.
class QtSession {
 public:
  QtSession(const std::string& program, const char* argv0);
  ~QtSession();
  QtSession(const QtSession&) = delete;
  QtSession& operator=(const QtSession&) = delete;
  dlg::Platform& platform();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the body over the Qt platform; status 1 without a display.
int run_application(const std::string& program, const char* argv0,
                    const std::function<int(dlg::Platform&)>& body);

}  // namespace zmt::flat::qt
