/*
 * Carries out the translating steps a dialog takes on its window messages. Start-up and menu
 * handling pass the live window or menu to the translator and then redraw the menu bar. A tooltip
 * request looks up one string, sends its status half to the main window and starts a timer. That
 * timer's handler later withdraws the status text once no tool lies under the cursor.
 */
#include "flatmaker/translated_dialog.h"

#include "flatmaker/dlg/application.h"

namespace zmt::flat::translated {
namespace {

void send_status(dlg::MessageKind kind, int id, std::string text) {
  dlg::WindowMessage message{kind};
  message.id = id;
  message.text = std::move(text);
  dlg::send_to_main_window(message);
}

// In UTF-8 the bytes after a character's first have the form 10xxxxxx.
bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text as a field of `size` characters holds it with its terminating
// zero: bytes for the narrow form, characters for the wide one.
std::string cut_to_field(std::string text, std::size_t size, bool wide) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (wide && continues_character(text[at])) continue;
    // Reaching size means no room is left for the terminating zero, so this character goes too:
    // with size 4, "abcd" becomes "abc". In the narrow form the cut may fall inside a multi-byte
    // character, so it moves back to that character's first byte.
    if (++characters == size) {
      while (at > 0 && continues_character(text[at])) --at;
      text.resize(at);
      break;
    }
  }
  return text;
}

}  // namespace

void dialog_started(dlg::Dialog& dialog, MTranslation* translator) {
  dlg::Window* window = dialog.window();
  if (translator == nullptr || window == nullptr) return;
  // Id 0 leaves it to the translator to find which dialog template the window came from.
  translator->TranslateWindow(*window, 0);
  window->redraw_menu_bar();
}

void frame_menu(dlg::Window* window, MTranslation* translator) {
  dlg::Window* frame = window ? window->parent_frame() : nullptr;
  if (translator == nullptr || frame == nullptr || frame->menu() == nullptr) return;
  translator->TranslateMenu(*frame->menu());
  frame->redraw_menu_bar();
}

void tooltip_timer(dlg::Dialog& dialog, int id) {
  bool over_a_tool = false;
  if (id == tooltip_timer_id && dialog.window()) {
    const dlg::CursorPosition cursor = dialog.platform().cursor_position(*dialog.window());
    over_a_tool = dialog.window()->child_at(cursor.x, cursor.y) != 0;
  }
  if (over_a_tool) return;
  dialog.platform().kill_timer(dialog, tooltip_timer_id);
  send_status(dlg::MessageKind::pop_status_text, tooltip_timer_id, std::string());
}

bool tooltip_text(dlg::Dialog& dialog, MTranslation* translator, dlg::ToolTipRequest& request) {
  const int id = request.tool_control ? request.tool_control->id : request.tool_id;
  if (id == 0 || translator == nullptr) return false;
  std::string tooltip, status;
  SplitStatusText(translator->GetString(id), tooltip, status);
  send_status(dlg::MessageKind::set_status_text, 0, status);
  // Stopping the timer first makes a new request start a full period again.
  dialog.platform().kill_timer(dialog, tooltip_timer_id);
  dialog.platform().set_timer(dialog, tooltip_timer_id, tooltip_timer_milliseconds);
  // Only the tooltip is cut to the field; the status text was sent whole.
  request.text = cut_to_field(tooltip, dlg::tooltip_text_size, request.wide);
  return true;
}

}  // namespace zmt::flat::translated
