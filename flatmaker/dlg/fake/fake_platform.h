// A platform without a display, for tests: the user's actions come from a
// script, answers to file dialogs and message boxes are queued (or given by
// the next script line), beeps are counted, timers are ticked by hand, and
// everything the program shows (status texts too) is written to a transcript.
//
// Script lines, each an action on the innermost running dialog:
//   set ID TEXT        types TEXT (the rest of the line) into an edit box,
//                      which gets the focus
//   click ID           presses a button or check box, which gets the focus
//   check ID 0|1       clicks the check box when its state differs
//   focus ID           puts the focus on a control
//   key enter|escape|tab|backtab|help
//   close              the window's close box
//   file PATH          the answer of a file-open dialog (queued when no
//   file-cancel        dialog waits for one)
//   answer ID          the button pressed in a message box (queued likewise)
//   tick ID            a timer message, when the timer is set
//   tooltip ID         a tooltip asks for the text of the control ID
//   cursor X Y         the cursor position in dialog units
//   dump               writes the window's state into the transcript
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flatmaker/dlg/platform.h"

namespace zmt::dlg {

enum class Key;

// A script line's first word and the rest after one blank.
std::pair<std::string, std::string> first_word(std::string_view text);
// The key of a "key" line: enter, escape, tab, backtab or help.
std::optional<Key> key_named(std::string_view name);

class FakePlatform : public Platform {
 public:
  struct Box {
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::none;
  };

  FakePlatform() = default;
  // Script lines separated by line ends.
  explicit FakePlatform(std::string_view script);
  void add_script(std::string_view script);
  void queue_file(std::optional<std::string> answer);
  void queue_answer(int button);
  void set_cursor(CursorPosition position) { cursor_ = position; }

  // One line per event: dialogs opened and ended, file dialogs, message
  // boxes, beeps, timers, dumps and script errors.
  const std::vector<std::string>& transcript() const { return transcript_; }
  std::string transcript_text() const;
  int beeps() const { return beeps_; }
  const std::vector<Box>& boxes() const { return boxes_; }
  const std::vector<FileOpenRequest>& file_requests() const { return file_requests_; }
  bool timer_set(const Dialog& dialog, int id) const;
  // The state of a window as a dump writes it.
  static std::string dump(const Window& window);

  int run_modal(Dialog& dialog) override;
  void end_modal(Dialog& dialog) override;
  std::optional<std::string> open_file(Window* owner, const FileOpenRequest& request) override;
  int message_box(Window* owner, std::string_view text, std::string_view caption,
                  MessageBoxIcon icon) override;
  void beep(BeepKind kind) override;
  void set_timer(Dialog& dialog, int id, int milliseconds) override;
  void kill_timer(Dialog& dialog, int id) override;
  CursorPosition cursor_position(const Window& window) override;
  void show_status_text(Dialog& dialog, std::string_view text) override;

 private:
  void perform(const std::string& line, Dialog& dialog);
  bool perform_answer(const std::string& line);
  void record(std::string line) { transcript_.push_back(std::move(line)); }
  void error(const std::string& line, std::string_view why);

  std::deque<std::string> script_;
  std::deque<std::optional<std::string>> files_;
  std::deque<int> answers_;
  std::vector<std::string> transcript_;
  std::vector<Box> boxes_;
  std::vector<FileOpenRequest> file_requests_;
  std::map<const Dialog*, std::set<int>> timers_;
  CursorPosition cursor_;
  int beeps_ = 0;
};

}  // namespace zmt::dlg
