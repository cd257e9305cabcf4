// Messages that a window's message routine receives besides commands: the
// start of a dialog, the creation of a window, the activation of a child
// frame, timers and notifications (tooltip text requests).
#pragma once

#include <string>

namespace zmt::dlg {

class Window;

inline constexpr int tooltip_text_size = 80;  // characters, the terminating zero included

// A tooltip asks for its text: the tool named by its id, or by its window.
struct ToolTipRequest {
  bool wide = false;  // the request of the wide-character form
  int tool_id = 0;
  const Window* tool_window = nullptr;  // set when the tool is named by its window
  std::string text;                     // at most tooltip_text_size - 1 characters
};

enum class MessageKind { init_dialog, create, child_activate, timer, notify };

struct WindowMessage {
  MessageKind kind = MessageKind::init_dialog;
  int timer_id = 0;                         // timer
  Window* activated = nullptr;              // child_activate: the window activated
  ToolTipRequest* tooltip = nullptr;        // notify: a tooltip text request
  bool result = false;                      // init_dialog: focus to the first tab stop; notify: handled
};

}  // namespace zmt::dlg
