// Two small dialogs over the fake platform: a sample with an edit box, a
// hidden number box, a default button, a check box that shows the number box
// and a button that asks a nested question; the question has two buttons.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "flatmaker/dlg/application.h"

#include "flatmaker/dlg/dialog.h"
#include "flatmaker/dlg/exchange.h"
#include "flatmaker/dlg/fake/fake_platform.h"
#include "flatmaker/dlg/resources.h"

namespace zmt::dlg::test_support {

inline constexpr int sample_id = 500;
inline constexpr int question_id = 600;
// None of these ids equals IDOK or IDCANCEL, so the buttons among them end a dialog only through a
// handler.
inline constexpr int name_box = 10, number_box = 11, go_button = 12, label = 13, tick_box = 14,
                     ask_button = 15;
inline constexpr int question_text = 20, yes_button = 21, no_button = 22;

// The flags keep their defaults: visible, not a default button, no automatic check. A caller that
// needs another setting changes it afterwards.
inline ControlTemplate control(int id, ControlKind kind, std::string text, DialogRect rect) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  c.rect = rect;
  return c;
}

// menu_id stays 0, so these dialogs have no menu. The order of the list becomes the child and tab
// order.
inline DialogTemplate dialog(int id, std::string caption, int width, int height,
                             std::vector<ControlTemplate> controls) {
  DialogTemplate d;
  d.id = id;
  d.caption = std::move(caption);
  d.width = width;
  d.height = height;
  d.font_name = "Sans";
  d.font_size = 8;
  d.controls = std::move(controls);
  return d;
}

inline ResourceModule sample_resources() {
  ResourceModule module;
  DialogTemplate sample =
      dialog(sample_id, "Sample", 200, 100,
             {
                 control(name_box, ControlKind::edit, "", {10, 10, 100, 14}),
                 control(number_box, ControlKind::edit, "", {10, 30, 40, 14}),
                 control(go_button, ControlKind::button, "Go", {10, 80, 50, 14}),
                 control(IDCANCEL, ControlKind::button, "Close", {70, 80, 50, 14}),
                 control(label, ControlKind::static_text, "Label", {120, 10, 40, 8}),
                 control(tick_box, ControlKind::check_box, "Tick", {10, 50, 60, 10}),
                 control(ask_button, ControlKind::button, "Ask", {130, 80, 50, 14}),
             });
  // These are positions in the list above, not ids: 1 is the number box, 2 the Go button, 5 the
  // check box. A control inserted before them shifts the numbers.
  sample.controls[1].visible = false;
  sample.controls[2].default_button = true;
  sample.controls[5].auto_check = true;
  module.add_dialog(sample);
  // No button here is a default one; Enter works because the first tab stop, "Yes", has the focus
  // at the start.
  module.add_dialog(
      dialog(question_id, "Question", 100, 50,
             {
                 control(question_text, ControlKind::static_text, "Yes or no?", {10, 10, 80, 8}),
                 control(yes_button, ControlKind::button, "Yes", {10, 30, 30, 14}),
                 control(no_button, ControlKind::button, "No", {50, 30, 30, 14}),
             }));
  return module;
}

class QuestionDialog : public Dialog {
 public:
  QuestionDialog(Platform& platform, const ResourceModule& resources, Window* parent)
      : Dialog(platform, resources, question_id, parent) {
    // Yes and No have ids of their own, so they are tied to OnOK and OnCancel to give IDOK and
    // IDCANCEL as results.
    on_command(yes_button, [this] { OnOK(); });
    on_command(no_button, [this] { OnCancel(); });
  }
};

class SampleDialog : public Dialog {
 public:
  // The handlers capture this, so they are valid only for the object they were registered in.
  SampleDialog(Platform& platform, const ResourceModule& resources)
      : Dialog(platform, resources, sample_id) {
    on_command(go_button, [this] {
      // Counts only the presses whose fields were all accepted; a refused number leaves go_count
      // as it was.
      if (UpdateData(true)) ++go_count;
    });
    on_command(tick_box, [this] {
      // Brings the new check state into ticked before it is used. When the number box holds a bad
      // text the handler leaves here, and the box stays as visible as it was.
      if (!UpdateData(true)) return;
      window()->show(number_box, ticked != 0);
    });
    on_command(ask_button, [this] {
      // The question can live on the stack because DoModal returns only after it has ended.
      QuestionDialog question(this->platform(), this->resources(), window());
      answer = question.DoModal();
    });
  }

  // Serves both directions, fields to controls at the start and controls to fields on saving. The
  // number comes first on purpose for the tests: with "abc" in box 11 the exchange stops there,
  // and name and ticked keep their old values.
  void DoDataExchange(DataExchange& exchange) override {
    exchange.number(number_box, value);
    exchange.text(name_box, name);
    exchange.check(tick_box, ticked);
  }

  std::string name = "start";
  float value = 0;
  int ticked = 0;
  int go_count = 0;
  // Stays 0 until a question has been asked, as its results are 1 or 2.
  int answer = 0;
};

// The sample dialog run on a script, under an application named "sampler".
class SampleDialogTest : public testing::Test {
 protected:
  // Tests set the dialog's fields before this call to choose what the controls show at first, and
  // may still look at the window's model after it.
  int run(std::string_view script) {
    platform_.add_script(script);
    return dialog_.DoModal();
  }
  // The order of these members matters: the application and the dialog are built from the
  // platform, and the dialog from the resources too. Destruction runs the other way, so the dialog
  // goes first.
  FakePlatform platform_;
  Application application_{"sampler", platform_};
  ResourceModule resources_ = sample_resources();
  SampleDialog dialog_{platform_, resources_};
};

}  // namespace zmt::dlg::test_support
