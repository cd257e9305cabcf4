/*
 * Turns platform events into virtual calls and command handlers, and holds the state that ends a
 * modal run. DoModal builds the window and hands control to the platform, which calls start and
 * then the action methods until EndDialog sets ended_. Start and timer events pass through
 * OnWndMsg, while buttons, Enter, Esc and the close box end up in command.
 */
#include "flatmaker/dlg/dialog.h"

#include "flatmaker/dlg/exchange.h"

namespace zmt::dlg {

Dialog::Dialog(Platform& platform, const ResourceModule& resources, int template_id, Window* parent)
    : platform_(platform), resources_(resources), template_id_(template_id), parent_(parent) {}

Dialog::~Dialog() = default;

int Dialog::DoModal() {
  const DialogTemplate* dialog = resources_.dialog(template_id_);
  if (dialog == nullptr) return -1;
  // Each run gets a new window and cleared end state, so a dialog object can be run again; the
  // window outlives the run and stays readable until the next one.
  window_ = std::make_unique<Window>(*dialog, resources_);
  ended_ = false;
  result_ = 0;
  return platform_.run_modal(*this);
}

void Dialog::EndDialog(int result) {
  // The first result wins: a handler that ends the dialog twice neither changes result_ nor
  // notifies the platform again.
  if (ended_) return;
  ended_ = true;
  result_ = result;
  platform_.end_modal(*this);
}

bool Dialog::UpdateData(bool save_and_validate) {
  if (!window_) return false;
  DataExchange exchange(*this, save_and_validate);
  DoDataExchange(exchange);
  return !exchange.failed();
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnWndMsg(WindowMessage& message) { DefaultMessage(message); }

void Dialog::DefaultMessage(WindowMessage& message) {
  switch (message.kind) {
    case MessageKind::init_dialog: message.result = OnInitDialog(); break;
    case MessageKind::set_status_text: platform_.show_status_text(*this, message.text); break;
    // The status line has no text of its own to put back.
    case MessageKind::pop_status_text: platform_.show_status_text(*this, std::string()); break;
    default: break;
  }
}

std::string Dialog::GetString(int id) { return resources_.string(id).value_or(std::string()); }

void Dialog::start() {
  WindowMessage message{MessageKind::init_dialog};
  OnWndMsg(message);
  // OnInitDialog may already have ended the dialog, or returned false because it placed the focus
  // itself; both skip the default focus.
  if (message.result && !ended_) window_->set_focus(window_->next_tab_stop(0));
}

bool Dialog::click(int id) {
  const Control* control = window_ ? window_->control(id) : nullptr;
  if (control == nullptr || !control->visible || !control->is_clickable()) return false;
  // Toggling comes before the command, so a handler that calls UpdateData reads the new state.
  if (control->auto_check) window_->set_check(id, control->checked ? 0 : 1);
  command(id);
  return true;
}

void Dialog::command(int id) {
  // A registered handler replaces OnOK or OnCancel for its id, and must then end the dialog itself
  // if it should close.
  auto handler = handlers_.find(id);
  if (handler != handlers_.end())
    handler->second();
  else if (id == IDOK)
    OnOK();
  else if (id == IDCANCEL)
    OnCancel();
}

// Enter presses the focused push button, else the default button, else
// sends IDOK.
void Dialog::press_default() {
  const Control* focused = window_->control(window_->focus());
  // A hidden focused button makes click return false, and the search goes on to the default
  // button.
  if (focused && focused->kind == ControlKind::button && click(focused->id)) return;
  for (const Control& c : window_->controls())
    if (c.default_button && click(c.id)) return;
  command(IDOK);
}

void Dialog::key(Key key) {
  if (!window_) return;
  switch (key) {
    case Key::enter: press_default(); break;
    case Key::escape: command(IDCANCEL); break;
    case Key::tab:
    case Key::back_tab:
      window_->set_focus(window_->next_tab_stop(window_->focus(), key == Key::tab));
      break;
    case Key::help:  // no help file: the help key does nothing
      break;
  }
}

void Dialog::close() { command(IDCANCEL); }

void Dialog::timer(int id) {
  WindowMessage message{MessageKind::timer};
  message.id = id;
  OnWndMsg(message);
}

void Dialog::on_command(int id, std::function<void()> handler) {
  handlers_[id] = std::move(handler);
}

}  // namespace zmt::dlg
