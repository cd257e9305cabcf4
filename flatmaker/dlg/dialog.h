// Modal dialogs: a window made from a template, run by the platform until a
// handler ends it; command handlers by control id, the keyboard rules of a
// dialog (Enter, Esc, Tab, close), data exchange between the controls and
// the dialog's fields, and the message routine that subclasses extend.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "flatmaker/dlg/message.h"
#include "flatmaker/dlg/platform.h"
#include "flatmaker/dlg/resources.h"
#include "flatmaker/dlg/window.h"

namespace zmt::dlg {

class DataExchange;

enum class Key { enter, escape, tab, back_tab, help };

class Dialog {
 public:
  Dialog(Platform& platform, const ResourceModule& resources, int template_id,
         Window* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog; its result (IDOK, IDCANCEL or what EndDialog got), or
  // -1 when the module has no such template.
  int DoModal();
  void EndDialog(int result);
  // Controls into the fields (save) or fields into the controls; false when
  // a control's text was refused, the rest of the exchange not done.
  bool UpdateData(bool save_and_validate = true);

  // The dialog's start: the fields into the controls; true to give the
  // focus to the first tab stop.
  virtual bool OnInitDialog();
  // The controls into the fields, then the end with IDOK.
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(DataExchange& exchange);
  // The message routine: by default the default handling, which starts
  // the dialog and shows the status texts it is sent in its status line.
  virtual void OnWndMsg(WindowMessage& message);
  void DefaultMessage(WindowMessage& message);
  // The string of the dialog's resources (empty when there is none); the
  // texts of its messages come from here.
  virtual std::string GetString(int id);

  // The user's actions, as the platform delivers them while the dialog runs.
  void start();  // the window has been created: the start message
  // A button or check box pressed (an automatic check box toggles first);
  // false when it is not there or not visible.
  bool click(int id);
  void command(int id);
  void key(Key key);
  void close();  // the window's close box
  void timer(int id);

  Window* window() { return window_.get(); }
  const Window* window() const { return window_.get(); }
  Window* parent() const { return parent_; }
  Platform& platform() const { return platform_; }
  const ResourceModule& resources() const { return resources_; }
  int template_id() const { return template_id_; }
  bool ended() const { return ended_; }
  int result() const { return result_; }

 protected:
  // A command handler for a control id, before the default ones of IDOK and
  // IDCANCEL.
  void on_command(int id, std::function<void()> handler);

 private:
  void press_default();

  Platform& platform_;
  const ResourceModule& resources_;
  int template_id_;
  Window* parent_;
  std::unique_ptr<Window> window_;
  std::map<int, std::function<void()>> handlers_;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace zmt::dlg
