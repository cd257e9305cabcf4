// Test support of the Qt backend: the offscreen platform, and a driver that
// plays a script of the fake platform's actions on the real widgets, through
// simulated mouse clicks and keys.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace zmt::flat::qt::test_support {

// Qt's offscreen platform unless the environment names another one.
void use_offscreen_platform();

// Plays the script from the event loop: each line acts on the active modal
// dialog. File dialogs and message boxes take their answers from "file",
// "file-cancel" and "answer" lines (queued, or the next line), a message box
// without one is closed with OK and a file dialog without one is cancelled,
// as the fake platform does. A script that runs out closes the dialog open.
// "grab PATH" saves a picture of the dialog; "fits" writes "texts whole",
// or a line for each control whose text does not fit the room its style
// gives it or that lies out of the window.
class QtScript {
 public:
  explicit QtScript(std::string_view script);
  void start();
  // Dumps (in the fake platform's form), message boxes, file dialogs and
  // errors, in order.
  const std::vector<std::string>& transcript() const { return transcript_; }
  std::string transcript_text() const;

 private:
  void schedule();
  void step();
  bool queue_answer(const std::string& line);
  void answer_box(QMessageBox& box);
  void answer_files(QFileDialog& files);
  void perform(const std::string& line, QDialog& dialog);
  void fits(QDialog& dialog);
  void error(const std::string& line, const std::string& why);

  std::deque<std::string> lines_;
  std::deque<std::optional<std::string>> files_;
  std::vector<std::string> transcript_;
  int waits_for_activation_ = 0;
};

// The state of a dialog's widgets, in the fake platform's dump form.
std::string dump_widgets(QDialog& dialog);

}  // namespace zmt::flat::qt::test_support
