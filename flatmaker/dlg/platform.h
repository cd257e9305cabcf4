// What the dialog layer asks of the system that shows it: running a dialog
// modally, the file-open dialog, message boxes, beeps, timers, the cursor and
// the status line.
// A toolkit backend gives it on the screen; the fake platform gives it from a
// script of user actions, for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zmt::dlg {

class Dialog;
class Window;

enum class MessageBoxIcon { none, information, warning };
enum class BeepKind { standard, exclamation };

// The file-open dialog: the initial name is also the pattern of the names it
// lists (all files listed as well). It adds no extension to the name typed
// and has no read-only box.
struct FileOpenRequest {
  std::string initial_name;
};

struct CursorPosition {
  int x = 0, y = 0;  // dialog units in the window's client area
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Shows the dialog's window, starts the dialog and delivers the user's
  // actions to it until it ends; gives its result.
  virtual int run_modal(Dialog& dialog) = 0;
  // The dialog has ended: its window closes once the current action is done.
  virtual void end_modal(Dialog& dialog) = 0;
  // The path the user chose, or none when the dialog was cancelled.
  virtual std::optional<std::string> open_file(Window* owner, const FileOpenRequest& request) = 0;
  // A box with an OK button; gives the id of the button pressed.
  virtual int message_box(Window* owner, std::string_view text, std::string_view caption,
                          MessageBoxIcon icon) = 0;
  virtual void beep(BeepKind kind) = 0;
  // A timer of the dialog sends it a timer message every period until killed.
  virtual void set_timer(Dialog& dialog, int id, int milliseconds) = 0;
  virtual void kill_timer(Dialog& dialog, int id) = 0;
  virtual CursorPosition cursor_position(const Window& window) = 0;
  // Shows the text in the dialog's status line (empty: none).
  virtual void show_status_text(Dialog& dialog, std::string_view text) = 0;
};

}  // namespace zmt::dlg
