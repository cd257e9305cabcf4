// Messages that a window's message routine receives besides commands: the
// start of a dialog, the creation of a window, the activation of a child
// frame, timers, notifications (tooltip text requests) and the status texts
// that a frame shows.
#pragma once

#include <string>

namespace zmt::dlg {

class Window;
struct Control;

inline constexpr int tooltip_text_size = 80;  // characters, the terminating zero included

// A tooltip asks for its text: the tool named by its id, or by its control.
struct ToolTipRequest {
  bool wide = false;  // the request of the wide-character form
  int tool_id = 0;
  const Control* tool_control = nullptr;  // set when the tool is named by its control
  std::string text;                       // at most tooltip_text_size - 1 characters
};

enum class MessageKind {
  init_dialog,
  create,
  child_activate,
  timer,
  notify,
  set_status_text,  // show the text in the status line
  pop_status_text,  // put back the status text that the id replaced
};

struct WindowMessage {
  explicit WindowMessage(MessageKind kind_) : kind(kind_) {}
  MessageKind kind;
  int id = 0;                         // timer: the timer; pop_status_text: the status id
  Window* activated = nullptr;        // child_activate: the window activated
  ToolTipRequest* tooltip = nullptr;  // notify: a tooltip text request
  std::string text;                   // set_status_text
  bool result = false;                // init_dialog: focus to the first tab stop; notify: handled
};

}  // namespace zmt::dlg
