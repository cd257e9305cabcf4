// Modal dialogs under the fake platform: the keyboard rules, command
// handlers, nested dialogs and the end of a dialog.
#include <gtest/gtest.h>

#include "flatmaker/dlg/tests/sample_dialogs.h"

namespace {

using namespace zmt::dlg;
using namespace zmt::dlg::test_support;

class DialogTest : public SampleDialogTest {};

TEST_F(DialogTest, EnterPressesTheDefaultButtonUnlessAButtonHasTheFocus) {
  // The first Enter comes from edit box 10 and presses Go. With the focus on button 15, Enter
  // opens the question instead, which the click on 22 ends. The check box is no push button, so
  // the third Enter presses Go again.
  EXPECT_EQ(run("key enter\nfocus 15\nkey enter\nclick 22\nfocus 14\nkey enter\nkey escape"),
            IDCANCEL);
  EXPECT_EQ(dialog_.go_count, 2);  // from the edit box and from the check box
  EXPECT_EQ(dialog_.answer, IDCANCEL);
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancel) {
  // Each way of leaving gets a platform and a dialog of its own, so no count or script carries
  // over. "click 2" is the Close button, whose id is IDCANCEL.
  for (const char* script : {"key escape", "close", "click 2"}) {
    FakePlatform platform(script);
    SampleDialog dialog(platform, resources_);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << script;
    EXPECT_EQ(dialog.go_count, 0) << script;
  }
}

TEST_F(DialogTest, NestedDialogGivesItsResultToTheHandler) {
  // The question is asked three times: ended by Yes (1), by Escape (2) and by Enter (1). The
  // handler stores each result over the last, so the answer checked is the third one.
  EXPECT_EQ(run("click 15\nclick 21\nclick 15\nkey escape\nclick 15\nkey enter\nclose"), IDCANCEL);
  // The question's first tab stop (its first button) has the focus, so Enter
  // presses "Yes".
  EXPECT_EQ(dialog_.answer, IDOK);
  EXPECT_EQ(platform_.transcript(),
            (std::vector<std::string>{"open 500 \"Sample\"", "open 600 \"Question\"", "end 600 1",
                                      "open 600 \"Question\"", "end 600 2", "open 600 \"Question\"",
                                      "end 600 1", "end 500 2"}));
}

TEST_F(DialogTest, TabOrderSkipsStaticAndHiddenControlsAndWraps) {
  // The order is 10, 11 (hidden), 12, 2, 13 (static), 14, 15. Four tabs from 10 go through 12, 2
  // and 14 to 15; two more wrap to 10 and stop at 12; the back tab returns to 10.
  run("dump\nkey tab\nkey tab\nkey tab\nkey tab\ndump\nkey tab\nkey tab\ndump\nkey "
      "backtab\ndump\nclose");
  std::vector<std::string> focus;
  for (const std::string& line : platform_.transcript())
    if (line.rfind("window", 0) == 0) focus.push_back(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(focus, (std::vector<std::string>{"10", "15", "12", "10"}));
}

TEST_F(DialogTest, AutomaticCheckBoxTogglesBeforeItsCommand) {
  // Each dump writes a window line and seven control lines, so after the "open" line the first
  // takes entries 1 to 8 and the second 9 to 16. Box 11 follows the new state both times, which
  // shows that the handler runs after the toggle.
  run("check 14 1\ndump\nclick 14\ndump\nclose");
  EXPECT_EQ(dialog_.ticked, 0);
  const std::vector<std::string>& t = platform_.transcript();
  EXPECT_EQ(t[3], "  11 edit visible \"0\"");
  EXPECT_EQ(t[7], "  14 check visible \"Tick\" checked 1");
  EXPECT_EQ(t[11], "  11 edit hidden \"0\"");
  EXPECT_EQ(t[15], "  14 check visible \"Tick\" checked 0");
}

TEST_F(DialogTest, HiddenOrMissingControlsCannotBeUsed) {
  // All seven lines before "close" fail: 11 is hidden, 99 does not exist, 13 is a static text that
  // takes neither text nor focus, and "pause" and "fly" are unknown words. An error does not stop
  // the script.
  run("click 11\nset 11 5\nclick 99\nset 13 x\nfocus 13\nkey pause\nfly\nclose");
  int errors = 0;
  for (const std::string& line : platform_.transcript()) errors += line.rfind("error", 0) == 0;
  EXPECT_EQ(errors, 7);
  EXPECT_EQ(dialog_.go_count, 0);
}

class EndsAtStart : public SampleDialog {
 public:
  using SampleDialog::SampleDialog;
  bool OnInitDialog() override {
    // Ends the dialog before any script line is delivered; the waiting "click 12" would otherwise
    // raise go_count.
    EndDialog(7);
    return true;
  }
};

TEST_F(DialogTest, DialogEndedAtItsStartRunsNoAction) {
  platform_.add_script("click 12");
  EndsAtStart dialog(platform_, resources_);
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_EQ(dialog.go_count, 0);
}

TEST_F(DialogTest, ScriptThatEndsCancelsTheDialogs) {
  // The script runs out while the question is open, so the inner dialog is cancelled first and the
  // outer one after it.
  EXPECT_EQ(run("click 15"), IDCANCEL);
  EXPECT_EQ(platform_.transcript_text(),
            "open 500 \"Sample\"\nopen 600 \"Question\"\nscript ended in 600\nend 600 2\n"
            "script ended in 500\nend 500 2\n");
}

TEST_F(DialogTest, MissingTemplateIsRefused) {
  Dialog dialog(platform_, resources_, 999);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(platform_.transcript().empty());
}

class TimedDialog : public SampleDialog {
 public:
  using SampleDialog::SampleDialog;
  bool OnInitDialog() override {
    // The window is already open here, so the timer's line follows the "open" line in the
    // transcript.
    platform().set_timer(*this, 77, 200);
    return SampleDialog::OnInitDialog();
  }
  void OnWndMsg(WindowMessage& message) override {
    if (message.kind == MessageKind::timer) {
      ticks.push_back(message.id);
      // Killing the timer in its own first tick makes the second "tick 77" an error, just like the
      // tick of 5, which was never set.
      platform().kill_timer(*this, message.id);
    }
    SampleDialog::OnWndMsg(message);
  }
  std::vector<int> ticks;
};

TEST_F(DialogTest, TimersAreTickedByHandUntilKilled) {
  platform_.add_script("tick 77\ntick 77\ntick 5\nclose");
  TimedDialog dialog(platform_, resources_);
  dialog.DoModal();
  EXPECT_EQ(dialog.ticks, std::vector<int>{77});
  EXPECT_EQ(platform_.transcript()[1], "timer 77 set 200");
  EXPECT_EQ(platform_.transcript()[2], "timer 77 killed");
  EXPECT_EQ(platform_.transcript()[3].rfind("error \"tick 77\"", 0), 0u);
  EXPECT_FALSE(platform_.timer_set(dialog, 77));
}

}  // namespace
