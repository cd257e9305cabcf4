/*
 * Runs modal dialogs as Qt windows and keeps the model and the widgets in step. run_modal builds a
 * DialogView on the stack, starts the dialog and enters Qt's event loop until end_modal calls
 * done. Model changes reach the view through its observer methods; typing, clicks, keys and focus
 * moves go back as model calls, and syncing_ stops such a change from being written again to the
 * widget it came from. QtSession must exist first, since it makes the QApplication that the
 * widgets and timers need.
 */
#include "flatmaker/qt/qt_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "flatmaker/dlg/application.h"
#include "flatmaker/dlg/dialog.h"

namespace zmt::flat::qt {
namespace {

// The bytes are read as UTF-8, so model texts must be in that encoding for their accents to show.
QString q(const std::string& text) { return QString::fromStdString(text); }

// A quarter of the font's average character width, an eighth of its height.
class DialogUnits {
 public:
  // The width is averaged over 52 letters and rounded to the nearest pixel: an alphabet 364 pixels
  // wide gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
  explicit DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    base_x_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    base_y_ = metrics.height();
  }
  // Adding half the divisor rounds to the nearest pixel: with base_x_ 7, 10 units give (70 + 2) /
  // 4 = 18.
  int x(int units) const { return (units * base_x_ + 2) / 4; }
  int y(int units) const { return (units * base_y_ + 4) / 8; }
  // The width is rounded on its own, so the right edge can differ by a pixel from x(r.x +
  // r.width): with base_x_ 7, 10 + 10 units end at 18 + 18 = 36, while x(20) is 35.
  QRect rect(const dlg::DialogRect& r) const {
    return QRect(x(r.x), y(r.y), x(r.width), y(r.height));
  }
  // Truncates toward zero: with base_x_ 7, pixel 18 goes back to 72 / 7 = 10 units, and pixel -1,
  // just left of the window, gives 0.
  dlg::CursorPosition units_of(QPoint pixels) const {
    return {pixels.x() * 4 / base_x_, pixels.y() * 8 / base_y_};
  }

 private:
  int base_x_ = 1, base_y_ = 1;
};

// Serves both the unit sizes and the window itself, which must agree or texts would not match
// their boxes. The style hint steers Qt to a sans-serif face when the named family is absent.
QFont dialog_font(const dlg::Window& window) {
  QFont font(q(window.font_name()), window.font_size());
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// The rows are copied without conversion, so pixels must hold width * height values already laid
// out as QImage's ARGB32.
QIcon icon_of(const dlg::IconImage& image) {
  QImage picture(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(picture.scanLine(y), image.pixels.data() + y * image.width,
                static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
  return QIcon(QPixmap::fromImage(picture));
}

// The window of one running dialog.
class DialogView : public QDialog, public dlg::WindowObserver {
 public:
  DialogView(dlg::Dialog& dialog, QWidget* parent)
      : QDialog(parent), dialog_(dialog), units_(dialog_font(*dialog.window())) {
    const dlg::Window& window = *dialog.window();
    // CustomizeWindowHint drops the default title bar buttons, so the window asks for just those
    // named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Set before build, so that the child widgets inherit the font in which their size hints are
    // measured.
    setFont(dialog_font(window));
    setWindowTitle(q(window.caption()));
    setFixedSize(units_.x(window.width()), units_.y(window.height()));
    // Comes before build, because a control that grows there widens the status line along with the
    // window.
    if (is_main_window(dialog)) add_status_line();
    build();
    dialog.window()->set_observer(this);
    // Passing this as the context object ends the connection with the view, so a later focus
    // change cannot call a destroyed one.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focus_moved(now); });
  }
  // The model's window outlives this view and must stop notifying it.
  ~DialogView() override { dialog_.window()->set_observer(nullptr); }

  dlg::Dialog& dialog() { return dialog_; }
  const DialogUnits& units() const { return units_; }
  void show_status_text(const QString& text) {
    if (status_line_) status_line_->showMessage(text);
  }

  void caption_changed(const dlg::Window& window) override { setWindowTitle(q(window.caption())); }
  void control_changed(const dlg::Window&, const dlg::Control& control) override {
    if (QWidget* widget = widget_of(control.id)) mirror(control, widget);
  }
  // While syncing_ is set the change came from Qt's own focus move, and there is nothing to send
  // back.
  void focus_changed(const dlg::Window& window) override {
    QWidget* widget = widget_of(window.focus());
    if (!syncing_ && widget && !widget->hasFocus()) widget->setFocus(Qt::OtherFocusReason);
  }
  void menu_bar_redrawn(const dlg::Window&) override {}  // dialogs have no menu bar here
  // A QIcon does not tell which resource it came from, so its number is kept as a property. A
  // number without an image clears the window's icon.
  void icon_changed(const dlg::Window& window) override {
    const dlg::IconImage* image = dialog_.resources().icon(window.icon());
    setWindowIcon(image ? icon_of(*image) : QIcon());
    setProperty("iconId", window.icon());
  }

 protected:
  // Receives the keys that the focused child leaves unhandled, as a line edit does with Enter.
  void keyPressEvent(QKeyEvent* event) override {
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier. Enter with
    // Ctrl, Shift or Alt goes on to QDialog instead.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!plain) break;
        dialog_.key(dlg::Key::enter);
        return;
      case Qt::Key_Escape: dialog_.key(dlg::Key::escape); return;
      case Qt::Key_F1: dialog_.key(dlg::Key::help); return;
      default: break;
    }
    QDialog::keyPressEvent(event);
  }
  // The close box (and Esc, should Qt handle it): the model decides.
  void reject() override { dialog_.close(); }
  // A tooltip that a control does not answer itself comes here: the dialog
  // gives the text (and tells the status line), as for every tool.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QDialog::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Over the bare background childAt gives null; over the status line it gives a widget that
    // control_of does not know. Both end in the branch that hides the tooltip.
    QWidget* tool = childAt(help->pos());
    const dlg::Control* control = tool ? control_of(tool) : nullptr;
    if (control == nullptr) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    // The message holds a pointer to this local request, whose text is read after the handler
    // returns.
    dlg::ToolTipRequest request;
    request.tool_control = control;
    dlg::WindowMessage message(dlg::MessageKind::notify);
    message.tooltip = &request;
    dialog_.OnWndMsg(message);
    if (message.result && !request.text.empty())
      QToolTip::showText(help->globalPos(), q(request.text), tool);
    else
      QToolTip::hideText();
    return true;
  }

 private:
  QWidget* widget_of(int id) const {
    auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : found->second;
  }
  const dlg::Control* control_of(QWidget* widget) const {
    for (const auto& [id, shown] : widgets_)
      if (shown == widget) return dialog_.window()->control(id);
    return nullptr;
  }

  static bool is_main_window(const dlg::Dialog& dialog) {
    const dlg::Application* application = dlg::Application::current();
    return application && application->main_window() == &dialog;
  }
  // The main window shows the status texts of the tools in a line of its
  // own under the controls.
  void add_status_line() {
    // The line is placed at the old height and the window then grows by the same amount: a window
    // 300 pixels high with a line of 20 puts it at y 300 and becomes 320 high.
    status_line_ = new QStatusBar(this);
    status_line_->setSizeGripEnabled(false);
    const int line = status_line_->sizeHint().height();
    status_line_->setGeometry(0, height(), width(), line);
    setFixedSize(width(), height() + line);
  }

  // The dialog is the Qt parent of the new widget and deletes it. The handlers capture the id by
  // value, because they run long after this call.
  QWidget* make_widget(const dlg::Control& c) {
    const int id = c.id;
    switch (c.kind) {
      case dlg::ControlKind::edit: {
        auto* edit = new QLineEdit(this);  // scrolls its text sideways, as edit boxes here do
        // textEdited comes from typing and not from setText, so what mirror writes does not return
        // to the model.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
          syncing_ = true;
          dialog_.window()->set_text(id, text.toStdString());
          syncing_ = false;
        });
        return edit;
      }
      case dlg::ControlKind::button: {
        auto* button = new QPushButton(this);
        // Buttons in a QDialog are auto-default, and a focused one would take Enter for itself.
        // With this off, Enter on an ordinary button reaches keyPressEvent and the model decides.
        button->setAutoDefault(false);
        button->setDefault(c.default_button);
        connect(button, &QPushButton::clicked, this, [this, id] { dialog_.click(id); });
        return button;
      }
      case dlg::ControlKind::check_box: {
        auto* box = new QCheckBox(this);
        // Qt has already toggled the box when clicked arrives. If the model's click returns false,
        // mirror puts the model's state back.
        connect(box, &QCheckBox::clicked, this, [this, id] {
          if (!dialog_.click(id)) mirror(*dialog_.window()->control(id), widget_of(id));
        });
        return box;
      }
      default: {
        auto* label = new QLabel(this);
        // Keeps a text that looks like markup from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        return label;
      }
    }
  }

  // Widgets in child order, which is also the tab order.
  void build() {
    QWidget* previous = nullptr;
    for (const dlg::Control& c : dialog_.window()->controls()) {
      QWidget* widget = make_widget(c);
      // focus_moved reads the control's id back from this name.
      widget->setObjectName(QString::number(c.id));
      // Must precede mirror, whose fit_text reads the widget's x to find the right edge.
      widget->setGeometry(units_.rect(c.rect));
      widgets_[c.id] = widget;
      mirror(c, widget);
      if (!c.is_tab_stop()) continue;
      if (previous) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }

  void mirror(const dlg::Control& c, QWidget* widget) {
    const QString text = q(c.text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // Setting an equal text would still move the text cursor to the end, so it is skipped.
      if (!syncing_ && edit->text() != text) edit->setText(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      box->setText(text);
      // The two-state box shows any nonzero check value as ticked.
      box->setChecked(c.checked != 0);
      fit_text(c, *box, box->sizeHint().width());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      button->setText(text);
      fit_text(c, *button, button_text_width(*button));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(text);
      fit_text(c, *label, label->sizeHint().width());
    }
    widget->setVisible(c.visible);
  }

  // The width a push button needs for its text inside its frame.
  int button_text_width(const QPushButton& button) const {
    // sizeHint is not used here because some styles pad it to a minimum width, which would widen a
    // short button such as "...".
    const QStyle& look = *button.style();
    return button.fontMetrics().horizontalAdvance(button.text()) +
           look.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
           2 * look.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
  }

  // A substitute font, or a translation, may need more room than the
  // template gives: the control grows to the right to show its whole text
  // rather than cut it, and the window with it.
  void fit_text(const dlg::Control& c, QWidget& widget, int needed) {
    // Starts from the template's rectangle, so a shorter text brings the control back to its
    // width, while the window only grows. With base_x_ 7 the margin is (49 + 2) / 4 = 12 pixels: a
    // control at x 100 that needs 70 ends at 182, and a window 170 wide becomes 182.
    const QRect place = units_.rect(c.rect);
    widget.resize(std::max(place.width(), needed), place.height());
    const int right = widget.x() + widget.width() + units_.x(window_margin);
    if (right > width()) {
      setFixedWidth(right);
      if (status_line_) status_line_->resize(right, status_line_->height());
    }
  }

  void focus_moved(QWidget* now) {
    // Ignores focus leaving the application and focus in another dialog, since focusChanged
    // reports moves for the whole process.
    if (now == nullptr || now->parentWidget() != this) return;
    bool number = false;
    const int id = now->objectName().toInt(&number);
    if (!number || dialog_.window()->focus() == id) return;
    // Stops focus_changed from setting the widget focus again in answer to this move.
    syncing_ = true;
    dialog_.window()->set_focus(id);
    syncing_ = false;
  }

  static constexpr int window_margin = 7;  // dialog units kept right of a grown control

  dlg::Dialog& dialog_;
  DialogUnits units_;
  // Not owned: the dialog, as Qt parent, deletes the widgets.
  std::map<int, QWidget*> widgets_;
  QStatusBar* status_line_ = nullptr;
  bool syncing_ = false;  // a change that comes from the widgets themselves
};

class QtPlatform : public dlg::Platform {
 public:
  int run_modal(dlg::Dialog& dialog) override {
    // A dialog without a parent gives a null window, for which view_of finds no view, so the new
    // one is top level.
    DialogView view(dialog, view_of(dialog.parent()));
    // Listed before start, so that message boxes, status texts or an end requested while starting
    // find this view.
    views_.push_back(&view);
    dialog.start();
    // A dialog that ended during start has already had its done; exec would then wait for an end
    // that has passed.
    if (!dialog.ended()) view.exec();
    views_.pop_back();
    // The timer callbacks hold a reference to this dialog, so its timers must go before the caller
    // can destroy it.
    for (auto timer = timers_.begin(); timer != timers_.end();)
      timer = timer->first.first == &dialog ? timers_.erase(timer) : std::next(timer);
    return dialog.result();
  }

  void end_modal(dlg::Dialog& dialog) override {
    // Calls done directly, because reject would ask the model to close once more.
    for (DialogView* view : views_)
      if (&view->dialog() == &dialog) view->done(dialog.result());
  }

  std::optional<std::string> open_file(dlg::Window* owner,
                                       const dlg::FileOpenRequest& request) override {
    QFileDialog files(view_of(owner), QString(), QDir::currentPath());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a typed name that does not exist yet.
    files.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // The initial name, such as "*.ccv", serves as the first filter and is therefore the active
    // one when the dialog opens.
    if (!request.initial_name.empty()) filters << q(request.initial_name);
    filters << "All files (*)";
    files.setNameFilters(filters);
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return std::nullopt;
    // Returns the name in the encoding of the file system, as the standard file functions expect
    // it.
    return QFile::encodeName(files.selectedFiles().front()).toStdString();
  }

  int message_box(dlg::Window* owner, std::string_view text, std::string_view caption,
                  dlg::MessageBoxIcon icon) override {
    const QMessageBox::Icon shown = icon == dlg::MessageBoxIcon::information
                                        ? QMessageBox::Information
                                    : icon == dlg::MessageBoxIcon::warning ? QMessageBox::Warning
                                                                           : QMessageBox::NoIcon;
    QMessageBox box(shown, q(std::string(caption)), q(std::string(text)), QMessageBox::Ok,
                    view_of(owner));
    box.exec();
    return dlg::IDOK;
  }

  void beep(dlg::BeepKind) override { QApplication::beep(); }

  // The timer repeats until it is killed or the dialog ends. Setting the same id again destroys
  // the former timer, and its connection with it.
  void set_timer(dlg::Dialog& dialog, int id, int milliseconds) override {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [&dialog, id] { dialog.timer(id); });
    timer->start(milliseconds);
    timers_[{&dialog, id}] = std::move(timer);
  }

  void kill_timer(dlg::Dialog& dialog, int id) override { timers_.erase({&dialog, id}); }

  // Relative to the window's top left corner, and negative beyond it; a window that is not running
  // gives the default position.
  dlg::CursorPosition cursor_position(const dlg::Window& window) override {
    DialogView* view = view_of(&window);
    if (view == nullptr) return {};
    return view->units().units_of(view->mapFromGlobal(QCursor::pos()));
  }

  void show_status_text(dlg::Dialog& dialog, std::string_view text) override {
    if (DialogView* view = view_of(dialog.window())) view->show_status_text(q(std::string(text)));
  }

 private:
  DialogView* view_of(const dlg::Window* window) const {
    for (DialogView* view : views_)
      if (view->dialog().window() == window) return view;
    return nullptr;
  }

  // Points to locals of run_modal, so the nested calls must push and pop in strict order.
  std::vector<DialogView*> views_;  // the running dialogs, innermost last
  std::map<std::pair<const dlg::Dialog*, int>, std::unique_ptr<QTimer>> timers_;
};

// Messages of Qt while the application object is made: kept, and shown
// after it unless the display cannot be opened, which ends the process.
struct StartupMessages {
  std::string program;
  std::vector<std::string> kept;
};

// Qt's message handler is a plain function without a context argument, so it reaches this state
// through a function.
StartupMessages& startup_messages() {
  static StartupMessages messages;
  return messages;
}

std::string named_display() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string(name) + "=" + value;
  }
  return "no display";
}

// A fatal message while the application is being made is reported as a display that cannot be
// opened; Qt's own text and the kept messages are dropped.
void startup_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    startup_messages().kept.push_back(text.toStdString());
    return;
  }
  const std::string line =
      startup_messages().program + ": cannot open the display (" + named_display() + ")\n";
  std::fputs(line.c_str(), stderr);
  // _Exit runs no destructors or exit handlers, which suits a half-made QApplication, but it need
  // not flush streams either.
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

// An empty value counts as unset. A value that names an unusable display passes here and is caught
// later by startup_message.
std::optional<std::string> missing_display(const std::string& program) {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::nullopt;
  }
  return program +
         ": no display: neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=offscreen "
         "runs without one)";
}

// QApplication keeps references to argc and argv, so they must live as long as it does. Members
// are destroyed in reverse order: the platform with its timers goes before the application, and
// the arguments last.
struct QtSession::State {
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
  std::string argv0;
  std::unique_ptr<QApplication> application;
  QtPlatform platform;
};

QtSession::QtSession(const std::string& program, const char* argv0)
    : state_(std::make_unique<State>()) {
  state_->argv0 = argv0 ? argv0 : program;
  state_->argv[0] = state_->argv0.data();
  startup_messages() = StartupMessages{program, {}};
  // The handler is in place just while the application is made; the previous one takes over before
  // the kept messages are printed.
  const QtMessageHandler previous = qInstallMessageHandler(startup_message);
  state_->application = std::make_unique<QApplication>(state_->argc, state_->argv);
  qInstallMessageHandler(previous);
  for (const std::string& text : startup_messages().kept)
    std::fprintf(stderr, "%s\n", text.c_str());
  startup_messages().kept.clear();
  // Must follow the QApplication, which adopts the user's locale: under a French one, 12.25 would
  // be printed with a comma.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(q(program));
}

// Defined here because the header leaves State incomplete, and unique_ptr needs the full type to
// delete it.
QtSession::~QtSession() = default;

dlg::Platform& QtSession::platform() { return state_->platform; }

int run_application(const std::string& program, const char* argv0,
                    const std::function<int(dlg::Platform&)>& body) {
  // Checked before any Qt object exists; the body is then not run at all.
  if (std::optional<std::string> missing = missing_display(program)) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return 1;
  }
  QtSession session(program, argv0);
  return body(session.platform());
}

}  // namespace zmt::flat::qt
