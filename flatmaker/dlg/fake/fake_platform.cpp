/*
 * Drives dialogs from a queue of script lines and logs what happens as transcript lines. run_modal
 * opens a dialog and feeds it lines through perform until the dialog has ended. A handler may open
 * another dialog, whose nested run_modal takes lines from the same queue before the outer one
 * resumes. File and message boxes answer from their own queues first, then from a matching line at
 * the front of the script, then with a default, so they never wait.
 */
#include "flatmaker/dlg/fake/fake_platform.h"

#include <charconv>

#include "flatmaker/dlg/dialog.h"

namespace zmt::dlg {
namespace {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Drops the carriage return of a CRLF line end. A final line end adds no empty line:
    // "a\r\n\r\nb\n" gives "a", "" and "b".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<int> number_of(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one int: "12x", "+5", an empty text and an overflowing number all give
  // nullopt, while "-3" is accepted.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

const char* kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::edit: return "edit";
    case ControlKind::button: return "button";
    case ControlKind::check_box: return "check";
    default: return "static";
  }
}

const char* icon_name(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::information: return "information";
    case MessageBoxIcon::warning: return "warning";
    default: return "plain";
  }
}

bool is_file_answer(const std::string& line) {
  const std::string verb = first_word(line).first;
  return verb == "file" || verb == "file-cancel";
}

bool is_box_answer(const std::string& line) { return first_word(line).first == "answer"; }

// A mouse click: the control takes the focus, then is pressed.
bool press(Window& window, const Control* c, Dialog& dialog) {
  // Checked before the focus moves, so a refused click leaves the window unchanged.
  if (!c || !c->visible || !c->is_clickable()) return false;
  window.set_focus(c->id);
  return dialog.click(c->id);
}

bool takes_typing(const Control* c) { return c && c->kind == ControlKind::edit && c->visible; }

}  // namespace

std::pair<std::string, std::string> first_word(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {std::string(text), std::string()};
  // Just one blank is removed, so further blanks stay in the rest: "set 5  x" ends up typing " x"
  // with its leading blank.
  return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

std::optional<Key> key_named(std::string_view name) {
  if (name == "enter") return Key::enter;
  if (name == "escape") return Key::escape;
  if (name == "tab") return Key::tab;
  if (name == "backtab") return Key::back_tab;
  if (name == "help") return Key::help;
  return std::nullopt;
}

FakePlatform::FakePlatform(std::string_view script) { add_script(script); }

void FakePlatform::add_script(std::string_view script) {
  for (std::string& line : split_lines(script)) script_.push_back(std::move(line));
}

void FakePlatform::queue_file(std::optional<std::string> answer) {
  files_.push_back(std::move(answer));
}

void FakePlatform::queue_answer(int button) { answers_.push_back(button); }

std::string FakePlatform::transcript_text() const {
  std::string text;
  for (const std::string& line : transcript_) text += line + "\n";
  return text;
}

bool FakePlatform::timer_set(const Dialog& dialog, int id) const {
  // Looks up with find rather than operator[], which would add an entry for a dialog without
  // timers.
  auto found = timers_.find(&dialog);
  return found != timers_.end() && found->second.count(id) != 0;
}

std::string FakePlatform::dump(const Window& window) {
  std::string text =
      "window " + quoted(window.caption()) + " focus " + std::to_string(window.focus());
  if (window.icon() != 0) text += " icon " + std::to_string(window.icon());
  for (const Control& c : window.controls()) {
    text += "\n  " + std::to_string(c.id) + " " + kind_name(c.kind) + " " +
            (c.visible ? "visible" : "hidden") + " " + quoted(c.text);
    if (c.kind == ControlKind::check_box) text += " checked " + std::to_string(c.checked);
    if (c.default_button) text += " default";
  }
  return text;
}

int FakePlatform::run_modal(Dialog& dialog) {
  const std::string id = std::to_string(dialog.template_id());
  record("open " + id + " " + quoted(dialog.window()->caption()));
  // The start message may already end the dialog, in which case the loop below takes no script
  // line.
  dialog.start();
  while (!dialog.ended()) {
    if (script_.empty()) {
      record("script ended in " + id);
      // A script that runs out cancels the dialog instead of looping forever; the transcript line
      // before it tells this apart from a scripted cancel.
      dialog.EndDialog(IDCANCEL);
      break;
    }
    // The line is taken off the queue before it is performed, because its action can open a nested
    // dialog or box that reads the front of the same queue.
    std::string line = std::move(script_.front());
    script_.pop_front();
    perform(line, dialog);
  }
  // Timers are keyed by the dialog's address, so they are dropped here; otherwise a later run, or
  // another dialog at that address, would seem to have them set.
  timers_.erase(&dialog);
  record("end " + id + " " + std::to_string(dialog.result()));
  return dialog.result();
}

// Nothing to do: the loop in run_modal checks ended() after each line.
void FakePlatform::end_modal(Dialog&) {}

void FakePlatform::error(const std::string& line, std::string_view why) {
  record("error " + quoted(line) + ": " + std::string(why));
}

bool FakePlatform::perform_answer(const std::string& line) {
  auto [verb, rest] = first_word(line);
  if (verb == "file") {
    files_.push_back(rest);
  } else if (verb == "file-cancel") {
    // A null entry is a queued cancel, distinct from an empty queue, although open_file returns
    // null for both.
    files_.push_back(std::nullopt);
  } else if (verb == "answer") {
    std::optional<int> button = number_of(rest);
    // Returning false queues nothing; perform then reports the line as an unknown action, and
    // message_box leaves it in the script.
    if (!button) return false;
    answers_.push_back(*button);
  } else {
    return false;
  }
  return true;
}

void FakePlatform::perform(const std::string& line, Dialog& dialog) {
  if (line.empty() || perform_answer(line)) return;
  Window& window = *dialog.window();
  auto [verb, rest] = first_word(line);
  // Splits in two steps: "set 5 a b" gives the verb "set", first "5" and after "a b". The id is
  // parsed for every verb but required only by those that use it, and it doubles as X for cursor.
  auto [first, after] = first_word(rest);
  const std::optional<int> id = number_of(first);
  const Control* control = id ? window.control(*id) : nullptr;
  if (verb == "set") {
    if (!takes_typing(control)) return error(line, "no edit box to type into");
    window.set_focus(*id);
    window.set_text(*id, after);
  } else if (verb == "click") {
    if (!press(window, control, dialog)) return error(line, "nothing to click");
  } else if (verb == "check") {
    const std::optional<int> state = number_of(after);
    if (!control || control->kind != ControlKind::check_box || !state)
      return error(line, "no check box");
    // Goes through a real click, so the toggle and the command handler both run; when the state
    // already matches, nothing happens and no handler is called.
    if (control->checked != *state && !press(window, control, dialog))
      return error(line, "cannot click it");
  } else if (verb == "focus") {
    if (!control || !control->is_tab_stop() || !control->visible)
      return error(line, "cannot take the focus");
    window.set_focus(*id);
  } else if (verb == "key") {
    const std::optional<Key> key = key_named(rest);
    if (!key) return error(line, "unknown key");
    dialog.key(*key);
  } else if (verb == "close") {
    dialog.close();
  } else if (verb == "tick") {
    if (!id || !timer_set(dialog, *id)) return error(line, "no such timer");
    dialog.timer(*id);
  } else if (verb == "tooltip") {
    if (!control) return error(line, "no such control");
    ToolTipRequest request;
    // The tool is named by its control, so tool_id stays 0 and the message routine must look at
    // tool_control.
    request.tool_control = control;
    WindowMessage message(MessageKind::notify);
    message.tooltip = &request;
    dialog.OnWndMsg(message);
    record("tooltip " + first + (message.result ? " -> " + quoted(request.text) : " not handled"));
  } else if (verb == "cursor") {
    const std::optional<int> y = number_of(after);
    if (!id || !y) return error(line, "two numbers needed");
    cursor_ = CursorPosition{*id, *y};
  } else if (verb == "dump") {
    // Split so that the window and its controls each get their own transcript line.
    for (std::string& text : split_lines(dump(window))) record(std::move(text));
  } else {
    error(line, "unknown action");
  }
}

std::optional<std::string> FakePlatform::open_file(Window*, const FileOpenRequest& request) {
  file_requests_.push_back(request);
  // The script is consulted only when no answer is queued, and only its next line counts; any
  // other action stays for the dialog loop and the request is cancelled.
  if (files_.empty() && !script_.empty() && is_file_answer(script_.front())) {
    perform_answer(script_.front());
    script_.pop_front();
  }
  std::optional<std::string> answer;
  if (!files_.empty()) {
    answer = std::move(files_.front());
    files_.pop_front();
  }
  record("file-open " + quoted(request.initial_name) + " -> " +
         (answer ? quoted(*answer) : std::string("cancel")));
  return answer;
}

int FakePlatform::message_box(Window*, std::string_view text, std::string_view caption,
                              MessageBoxIcon icon) {
  boxes_.push_back(Box{std::string(text), std::string(caption), icon});
  // The line is removed only once its number has been queued as an answer; with none to be had,
  // the box returns IDOK.
  if (answers_.empty() && !script_.empty() && is_box_answer(script_.front()) &&
      perform_answer(script_.front()))
    script_.pop_front();
  int answer = IDOK;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  record("message " + quoted(text) + " caption " + quoted(caption) + " " + icon_name(icon) +
         " -> " + std::to_string(answer));
  return answer;
}

void FakePlatform::beep(BeepKind kind) {
  ++beeps_;
  record(kind == BeepKind::exclamation ? "beep exclamation" : "beep");
}

void FakePlatform::set_timer(Dialog& dialog, int id, int milliseconds) {
  // The interval is only logged, since time does not pass here: a timer fires when a tick line
  // names it, and stays set until killed or until its dialog's run ends.
  timers_[&dialog].insert(id);
  record("timer " + std::to_string(id) + " set " + std::to_string(milliseconds));
}

void FakePlatform::kill_timer(Dialog& dialog, int id) {
  auto found = timers_.find(&dialog);
  // Killing a timer that is not set leaves no trace in the transcript.
  if (found == timers_.end() || found->second.erase(id) == 0) return;
  record("timer " + std::to_string(id) + " killed");
}

CursorPosition FakePlatform::cursor_position(const Window&) { return cursor_; }

void FakePlatform::show_status_text(Dialog& dialog, std::string_view text) {
  record("status " + std::to_string(dialog.template_id()) + " " + quoted(text));
}

}  // namespace zmt::dlg
