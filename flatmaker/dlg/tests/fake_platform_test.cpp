// The fake platform's answers: file dialogs and message boxes answered from
// queues or from the next script line, beeps counted, all in the transcript.
#include <gtest/gtest.h>

#include "flatmaker/dlg/tests/sample_dialogs.h"

namespace {

using namespace zmt::dlg;
using namespace zmt::dlg::test_support;

// A dialog whose button 12 asks for a file and 15 shows a box and beeps.
class AskingDialog : public SampleDialog {
 public:
  AskingDialog(Platform& platform, const ResourceModule& resources)
      : SampleDialog(platform, resources) {
    // The base constructor has already given button 15 a handler that opens the question. The
    // transcript expected below has no "open 600" line, so the handler registered later takes its
    // place.
    on_command(go_button, [this] {
      FileOpenRequest request;
      request.initial_name = "*.ccv";
      // The explicit this is needed because the constructor's parameter hides the member function
      // of the same name.
      chosen.push_back(this->platform().open_file(window(), request));
    });
    on_command(ask_button, [this] {
      answers.push_back(
          this->platform().message_box(window(), "Sure?", "app", MessageBoxIcon::information));
      this->platform().beep(BeepKind::exclamation);
    });
  }
  std::vector<std::optional<std::string>> chosen;
  std::vector<int> answers;
};

TEST(FakePlatform, AnswersComeQueuedOrFromTheNextLine) {
  ResourceModule resources = sample_resources();
  // The first two clicks on 12 use up the queued path and the queued cancel. The third finds the
  // queue empty and takes the next line, "file /b.ccv". The fourth is followed by "click 15",
  // which is no answer, so it counts as cancelled and that click still runs.
  FakePlatform platform(
      "file /a.ccv\nfile-cancel\nclick 12\nclick 12\nclick 12\nfile /b.ccv\n"
      "click 12\nclick 15\nanswer 2\nclick 15\nclose");
  // Queued before the run, so the first message box gets 7 and the script's 2 is left for the
  // second.
  platform.queue_answer(7);
  AskingDialog dialog(platform, resources);
  dialog.DoModal();
  EXPECT_EQ(dialog.chosen, (std::vector<std::optional<std::string>>{"/a.ccv", std::nullopt,
                                                                    "/b.ccv", std::nullopt}));
  EXPECT_EQ(dialog.answers, (std::vector<int>{7, 2}));
  EXPECT_EQ(platform.beeps(), 2);
  // Cancelled requests are recorded too.
  ASSERT_EQ(platform.file_requests().size(), 4u);
  EXPECT_EQ(platform.file_requests()[0].initial_name, "*.ccv");
  EXPECT_EQ(platform.transcript_text(),
            "open 500 \"Sample\"\n"
            "file-open \"*.ccv\" -> \"/a.ccv\"\n"
            "file-open \"*.ccv\" -> cancel\n"
            "file-open \"*.ccv\" -> \"/b.ccv\"\n"
            "file-open \"*.ccv\" -> cancel\n"
            "message \"Sure?\" caption \"app\" information -> 7\n"
            "beep exclamation\n"
            "message \"Sure?\" caption \"app\" information -> 2\n"
            "beep exclamation\n"
            "end 500 2\n");
}

}  // namespace
