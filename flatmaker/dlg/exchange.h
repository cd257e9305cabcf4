// Data exchange between a dialog's controls and its fields: text, number and
// check-box controls. Saving refuses an edit box whose text is not a number:
// a message, the focus on the box, and the rest of the exchange skipped.
#pragma once

#include <string>
#include <string_view>

namespace zmt::dlg {

class Dialog;

// The dialog's string that refuses a number, and the text given when its
// resources have none.
inline constexpr int not_a_number_string_id = 0xF113;
inline constexpr std::string_view not_a_number_text = "Please enter a number.";
// Significant digits of a number shown in an edit box.
inline constexpr int number_digits = 6;

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool save);
  bool saving() const { return save_; }
  bool failed() const { return failed_; }

  void text(int id, std::string& value);
  void number(int id, float& value);
  void check(int id, int& value);

 private:
  // False once the exchange has failed; a missing control fails it.
  bool usable(int id);
  void refuse(int id);

  Dialog& dialog_;
  bool save_;
  bool failed_ = false;
};

}  // namespace zmt::dlg
