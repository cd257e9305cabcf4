// MTranslatedDialog: the translating behaviour put on top of a dialog class.
// When the dialog starts, its caption and control texts come from the
// translator; a window's creation and a child frame's activation translate
// the frame's menu; tooltips get their texts (and the status line its text)
// from the string table, with a timer that puts the status text back once
// the cursor has left the tools; the dialog's messages are translated from
// the string table too.
#pragma once

#include "flatmaker/dlg/dialog.h"
#include "flatmaker/translation.h"

namespace zmt::flat {

// The behaviour's work, for any dialog and its translator.
namespace translated {
void dialog_started(dlg::Dialog& dialog, MTranslation* translator);
void frame_menu(dlg::Window* window, MTranslation* translator);
void tooltip_timer(dlg::Dialog& dialog, int id);
// False when the request names no tool.
bool tooltip_text(dlg::Dialog& dialog, MTranslation* translator, dlg::ToolTipRequest& request);
}  // namespace translated

// Base is a dialog class with translation(), the translator it uses.
template <typename Base>
class MTranslatedDialog : public Base {
 public:
  using Base::Base;

  void OnWndMsg(dlg::WindowMessage& message) override {
    switch (message.kind) {
      case dlg::MessageKind::init_dialog:
        Base::OnWndMsg(message);
        translated::dialog_started(*this, this->translation());
        break;
      case dlg::MessageKind::create:
        Base::OnWndMsg(message);
        translated::frame_menu(this->window(), this->translation());
        break;
      case dlg::MessageKind::child_activate:
        Base::OnWndMsg(message);
        translated::frame_menu(message.activated, this->translation());
        break;
      case dlg::MessageKind::timer:
        translated::tooltip_timer(*this, message.id);
        Base::OnWndMsg(message);
        break;
      case dlg::MessageKind::notify:
        if (message.tooltip && OnToolTipNeedText(*message.tooltip)) {
          message.result = true;
          break;
        }
        Base::OnWndMsg(message);
        break;
      default: Base::OnWndMsg(message);
    }
  }

  bool OnToolTipNeedText(dlg::ToolTipRequest& request) {
    return translated::tooltip_text(*this, this->translation(), request);
  }

  // The program's strings in the translation's language.
  std::string GetString(int id) override {
    MTranslation* translator = this->translation();
    return translator ? translator->GetString(id) : Base::GetString(id);
  }
};

}  // namespace zmt::flat
