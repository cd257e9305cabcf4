// The application object of a dialog program: one per process, named (its
// name is the caption of its message boxes), with its platform and its main
// window. Run calls InitInstance, whose false ends the program at once, and
// gives ExitInstance's exit status.
#pragma once

#include <string>

#include "flatmaker/dlg/message.h"
#include "flatmaker/dlg/platform.h"

namespace zmt::dlg {

class Dialog;

class Application {
 public:
  Application(std::string name, Platform& platform);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application object of the process, or null.
  static Application* current();

  const std::string& name() const { return name_; }
  Platform& platform() const { return platform_; }
  Dialog* main_window() const { return main_window_; }
  void set_main_window(Dialog* dialog) { main_window_ = dialog; }

  // The program's start; false ends the application.
  virtual bool InitInstance();
  // The exit status.
  virtual int ExitInstance();
  // Controls are always drawn in relief here: nothing to switch on.
  void Enable3dControls() {}
  // InitInstance, then ExitInstance. Only modal dialogs exist, so a true
  // InitInstance leaves no window to run either.
  int Run();

 private:
  std::string name_;
  Platform& platform_;
  Dialog* main_window_ = nullptr;
};

// The current application's name, empty without one.
std::string application_name();
// Delivers the message to the current application's main window, if any.
void send_to_main_window(WindowMessage& message);

}  // namespace zmt::dlg
