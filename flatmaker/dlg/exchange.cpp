/*
 * Moves values one control at a time between a dialog's window and its fields, in the direction
 * fixed at construction. The first failure latches failed_, which turns the remaining calls into
 * no-ops and makes UpdateData return false. Fields saved before the failure keep their new values.
 */
#include "flatmaker/dlg/exchange.h"

#include <cfloat>
#include <cmath>

#include "flatmaker/dlg/application.h"
#include "flatmaker/dlg/dialog.h"
#include "flatmaker/dlg/numtext.h"

namespace zmt::dlg {
namespace {

// A finite number that a float holds.
std::optional<float> float_of(std::string_view text) {
  std::optional<double> value = parse_number(text);
  // The parser accepts inf and nan, so they are refused here, as is a finite double such as 1e39,
  // which is beyond FLT_MAX (about 3.4e38).
  if (!value || !std::isfinite(*value) || std::fabs(*value) > FLT_MAX) return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

DataExchange::DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}

bool DataExchange::usable(int id) {
  if (failed_) return false;
  if (dialog_.window()->control(id) == nullptr) failed_ = true;
  return !failed_;
}

void DataExchange::refuse(int id) {
  Window* window = dialog_.window();
  std::string text = dialog_.GetString(not_a_number_string_id);
  if (text.empty()) text = not_a_number_text;
  dialog_.platform().message_box(window, text, application_name(), MessageBoxIcon::warning);
  window->set_focus(id);
  failed_ = true;
}

void DataExchange::text(int id, std::string& value) {
  if (!usable(id)) return;
  if (save_)
    value = dialog_.window()->control(id)->text;
  else
    dialog_.window()->set_text(id, value);
}

void DataExchange::number(int id, float& value) {
  if (!usable(id)) return;
  if (!save_) {
    // Six significant digits: 1234.5678 is shown as 1234.57.
    dialog_.window()->set_text(id, format_general(value, number_digits));
    return;
  }
  std::optional<float> read = float_of(dialog_.window()->control(id)->text);
  // A refused text leaves the field at its previous value.
  if (read)
    value = *read;
  else
    refuse(id);
}

void DataExchange::check(int id, int& value) {
  if (!usable(id)) return;
  if (save_)
    value = dialog_.window()->control(id)->checked;
  else
    dialog_.window()->set_check(id, value);
}

}  // namespace zmt::dlg
