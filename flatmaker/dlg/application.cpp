/*
 * Keeps a process-wide pointer to the latest constructed application, through which free functions
 * such as application_name reach its name and main window without being handed the object.
 */
#include "flatmaker/dlg/application.h"

#include "flatmaker/dlg/dialog.h"

namespace zmt::dlg {
namespace {

Application*& current_application() {
  static Application* application = nullptr;
  return application;
}

}  // namespace

Application::Application(std::string name, Platform& platform)
    : name_(std::move(name)), platform_(platform) {
  current_application() = this;
}

Application::~Application() {
  // Clears the pointer only if it still refers to this object, so destroying an earlier
  // application leaves a later one registered.
  if (current_application() == this) current_application() = nullptr;
}

Application* Application::current() { return current_application(); }

bool Application::InitInstance() { return true; }

int Application::ExitInstance() { return 0; }

int Application::Run() {
  InitInstance();
  return ExitInstance();
}

std::string application_name() {
  const Application* application = Application::current();
  return application ? application->name() : std::string();
}

void send_to_main_window(WindowMessage& message) {
  const Application* application = Application::current();
  if (application && application->main_window()) application->main_window()->OnWndMsg(message);
}

}  // namespace zmt::dlg
