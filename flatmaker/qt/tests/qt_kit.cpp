/*
 * Plays a line-based script against real Qt widgets and records what happened as transcript lines.
 * A chain of single-shot timers calls step(), which looks for the active modal window and either
 * answers it, if it is a message box or file dialog, or performs the next script line on it.
 * Because each step schedules its successor before acting, the script goes on inside the event
 * loops of nested modal windows. Script lines, queued file answers and the transcript are shared
 * by these nested steps. Controls are matched by object name, which holds their number.
 */
#include "flatmaker/qt/tests/qt_kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "flatmaker/dlg/dialog.h"
#include "flatmaker/dlg/fake/fake_platform.h"
#include "flatmaker/dlg/window.h"

namespace zmt::flat::qt::test_support {
namespace {

using dlg::first_word;

constexpr int watchdog_milliseconds = 60000;
// Each wait lasts 5 ms, so a window that never becomes active is still acted on after about 100
// ms.
constexpr int max_activation_waits = 20;

QWidget* control_widget(QDialog& dialog, const std::string& id) {
  return dialog.findChild<QWidget*>(QString::fromStdString(id), Qt::FindDirectChildrenOnly);
}

Qt::Key qt_key(dlg::Key key) {
  switch (key) {
    case dlg::Key::enter: return Qt::Key_Return;
    case dlg::Key::escape: return Qt::Key_Escape;
    case dlg::Key::tab: return Qt::Key_Tab;
    case dlg::Key::back_tab: return Qt::Key_Backtab;
    default: return Qt::Key_F1;
  }
}

// The control's kind and texts as the model would hold them.
dlg::Control control_of(QWidget& widget) {
  dlg::Control c;
  // toInt() gives 0 for a name that is no number; dump_widgets() calls this only for names that
  // parse.
  c.id = widget.objectName().toInt();
  c.visible = widget.isVisible();
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    c.kind = dlg::ControlKind::edit;
    c.text = edit->text().toStdString();
  } else if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
    c.kind = dlg::ControlKind::check_box;
    c.text = box->text().toStdString();
    c.checked = box->isChecked() ? 1 : 0;
  } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    c.kind = dlg::ControlKind::button;
    c.text = button->text().toStdString();
    c.default_button = button->isDefault();
  } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
    c.kind = dlg::ControlKind::static_text;
    c.text = label->text().toStdString();
  }
  return c;
}

// The room that the widget's style gives its text, and the width the text
// takes in its font.
std::pair<int, int> text_room(QWidget& widget) {
  // The first number returned is the room, the second the width needed, both in pixels; fits()
  // compares them in that order.
  if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return {room.width(), box->fontMetrics().horizontalAdvance(box->text())};
  }
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return {room.width(), button->fontMetrics().horizontalAdvance(button->text())};
  }
  if (auto* label = qobject_cast<QLabel*>(&widget))
    return {label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())};
  // Other kinds of widget report 0 and 0, so their text counts as fitting and only their position
  // can fail in fits().
  return {0, 0};
}

}  // namespace

// Must run before the QApplication is constructed, since Qt picks its platform then. The last
// argument, 0, keeps a value already set.
void use_offscreen_platform() { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }

std::string dump_widgets(QDialog& dialog) {
  dlg::Window window;
  window.set_caption(dialog.windowTitle().toStdString());
  for (QObject* child : dialog.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Stays false for children that are not widgets or have no numeric name, such as a layout,
    // which keeps them out of the dump.
    bool number = false;
    if (widget) widget->objectName().toInt(&number);
    if (number) window.add_control(control_of(*widget));
  }
  QWidget* focused = dialog.focusWidget();
  if (focused && focused->parentWidget() == &dialog)
    window.set_focus(focused->objectName().toInt());
  // A dialog without this property gives an invalid QVariant, which converts to 0.
  window.set_icon(dialog.property("iconId").toInt());
  return dlg::FakePlatform::dump(window);
}

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". An empty line in the middle is
// kept as a line of its own.
QtScript::QtScript(std::string_view script) {
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    lines_.emplace_back(script.substr(0, end));
    if (end == std::string_view::npos) break;
    script.remove_prefix(end + 1);
  }
}

void QtScript::start() {
  // This timer also fires inside the loop of a nested modal window. _Exit ends the process at
  // once, without unwinding those loops or running destructors.
  QTimer::singleShot(watchdog_milliseconds, [] {
    std::fputs("the script did not end in time\n", stderr);
    std::_Exit(3);
  });
  schedule();
}

std::string QtScript::transcript_text() const {
  std::string text;
  for (const std::string& line : transcript_) text += line + "\n";
  return text;
}

void QtScript::schedule() {
  // The lambda holds a bare pointer to this object, so the script must outlive its pending timers.
  QTimer::singleShot(0, [this] { step(); });
}

// Only queues the answer and returns true; removing the line from lines_ is left to the caller.
bool QtScript::queue_answer(const std::string& line) {
  auto [verb, rest] = first_word(line);
  if (verb == "file")
    files_.push_back(rest);
  else if (verb == "file-cancel")
    files_.push_back(std::nullopt);
  else
    return false;
  return true;
}

void QtScript::error(const std::string& line, const std::string& why) {
  transcript_.push_back("error \"" + line + "\": " + why);
}

// The next step is scheduled before the action, which may open a modal
// window of its own: the step then runs inside that window's loop.
void QtScript::step() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    // With no modal window open, the script polls every 5 ms while lines remain; with none left,
    // the chain of timers ends here.
    if (!lines_.empty()) QTimer::singleShot(5, [this] { step(); });
    return;
  }
  // A window just shown is given the focus a little later.
  if (!modal->isActiveWindow() && waits_for_activation_ < max_activation_waits) {
    if (waits_for_activation_++ == 0) modal->activateWindow();
    QTimer::singleShot(5, [this] { step(); });
    return;
  }
  waits_for_activation_ = 0;
  schedule();
  // QMessageBox and QFileDialog are themselves QDialogs, so they must be tested before the general
  // cast below.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) return answer_box(*box);
  if (auto* files = qobject_cast<QFileDialog*>(modal)) return answer_files(*files);
  auto* dialog = qobject_cast<QDialog*>(modal);
  while (!lines_.empty() && queue_answer(lines_.front())) lines_.pop_front();
  if (lines_.empty()) {
    transcript_.push_back("script ended");
    dialog->close();
    return;
  }
  // Copied and removed before it is performed: the action may open a modal window whose nested
  // steps take further lines from the same queue, which would leave a reference dangling.
  const std::string line = lines_.front();
  lines_.pop_front();
  perform(line, *dialog);
}

void QtScript::answer_box(QMessageBox& box) {
  if (!lines_.empty() && first_word(lines_.front()).first == "answer") lines_.pop_front();
  transcript_.push_back("message \"" + box.text().toStdString() + "\" caption \"" +
                        box.windowTitle().toStdString() + "\"");
  QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
}

void QtScript::answer_files(QFileDialog& files) {
  // The next line is looked at only when no answer is queued, so earlier answers are used first.
  if (files_.empty() && !lines_.empty() && queue_answer(lines_.front())) lines_.pop_front();
  std::optional<std::string> answer;
  if (!files_.empty()) {
    answer = files_.front();
    files_.pop_front();
  }
  transcript_.push_back("file-open \"" + files.nameFilters().join(";").toStdString() + "\" -> " +
                        (answer ? "\"" + *answer + "\"" : std::string("cancel")));
  if (!answer) return files.reject();
  // This is the object name inside Qt's own file dialog. If it is not found, the dialog stays open
  // and the step already scheduled meets it again.
  auto* name = files.findChild<QLineEdit*>("fileNameEdit");
  if (name == nullptr) return error("file " + *answer, "no file name box");
  name->setFocus();
  QTest::keyClicks(name, QString::fromStdString(*answer));
  QTest::keyClick(name, Qt::Key_Return);
}

void QtScript::fits(QDialog& dialog) {
  int cut = 0;
  for (QObject* child : dialog.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    bool number = false;
    if (widget) widget->objectName().toInt(&number);
    // Line edits are left out because they scroll a text longer than their box.
    if (!number || !widget->isVisible() || qobject_cast<QLineEdit*>(widget)) continue;
    const auto [room, width] = text_room(*widget);
    // right() is x + width - 1: in a dialog 100 wide, a control at x 90 and 10 wide ends at 99 and
    // is inside; at x 91 it ends at 100 and is out.
    const bool inside = widget->geometry().right() < dialog.width();
    if (room >= width && inside) continue;
    ++cut;
    transcript_.push_back("text cut " + widget->objectName().toStdString() + ": needs " +
                          std::to_string(width) + " has " + std::to_string(room) +
                          (inside ? "" : ", out of the window"));
  }
  if (cut == 0) transcript_.push_back("texts whole");
}

void QtScript::perform(const std::string& line, QDialog& dialog) {
  auto [verb, rest] = first_word(line);
  // Verbs such as "key" and "grab" use rest whole and ignore the widget looked up here.
  auto [id, after] = first_word(rest);
  QWidget* widget = control_widget(dialog, id);
  if (verb == "set") {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit || !edit->isVisible()) return error(line, "no edit box to type into");
    edit->setFocus(Qt::MouseFocusReason);
    // The old text is selected and deleted first, so typing replaces it; with nothing after the
    // id, the box ends up empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(after));
  } else if (verb == "click" || verb == "check") {
    if (!widget || !widget->isVisible() || !widget->isEnabled())
      return error(line, "nothing to click");
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (verb == "check" && !box) return error(line, "no check box");
    // A click toggles the box, so it is sent only when the state differs: "check 7 1" on a box
    // already checked does nothing. Anything but "1" asks for unchecked.
    if (verb == "check" && box->isChecked() == (after == "1")) return;
    QTest::mouseClick(widget, Qt::LeftButton);
  } else if (verb == "focus") {
    if (!widget) return error(line, "no such control");
    widget->setFocus(Qt::TabFocusReason);
  } else if (verb == "key") {
    const std::optional<dlg::Key> key = dlg::key_named(rest);
    if (!key) return error(line, "unknown key");
    QWidget* focused = dialog.focusWidget();
    // Without a focused widget, the dialog itself receives the key.
    QTest::keyClick(focused ? focused : &dialog, qt_key(*key));
  } else if (verb == "close") {
    dialog.close();
  } else if (verb == "dump") {
    const std::string dump = dump_widgets(dialog);
    std::size_t start = 0;
    for (std::size_t end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1)
      transcript_.push_back(dump.substr(start, end - start));
    // The piece after the last newline is added too, and is an empty line if the dump ends with a
    // newline.
    transcript_.push_back(dump.substr(start));
  } else if (verb == "fits") {
    fits(dialog);
  } else if (verb == "grab") {
    if (!dialog.grab().save(QString::fromStdString(rest))) error(line, "cannot save the picture");
  } else {
    error(line, "unknown action");
  }
}

}  // namespace zmt::flat::qt::test_support
