// flatmaker's dialogs as real widgets on Qt's offscreen platform: the same
// scripts as under the fake platform give the same widget states, and a
// creation driven by simulated clicks and keys writes the expected file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <clocale>
#include <filesystem>
#include <functional>

#include "flatmaker/qt/qt_platform.h"
#include "flatmaker/qt/tests/qt_kit.h"
#include "flatmaker/tests/flatmaker_kit.h"
#include "flatmaker/tests/french_locale.h"

namespace {

using namespace zmt::flat;
using namespace zmt::flat::qt;
using namespace zmt::flat::qt::test_support;
using zmt::flat::test_support::FlatmakerKit;
namespace testkit = zmt::testkit;

// The corners of a unit square at height 5, without the first one repeated at the end.
const char* const square = "0 0 5\n1 0 5\n1 1 5\n0 1 5\n";

// Every text of both dialogs in English, and the program's strings.
const char* const english =
    "[RT_DIALOG_102]\n"
    "title = Planar Face Builder\n"
    "1001 = Enter or select a curve file:\n"
    "1017 = Enter the name of the file to create:\n"
    "1018 = Axis system:\n"
    "1015 = Define the Z of the surface/curve\n"
    "1016 = Value:\n"
    "1003 = Create\n"
    "2 = Close\n"
    "[RT_DIALOG_129]\n"
    "title = Type of creation\n"
    "1019 = Do you want to create a surface or a curve?\n"
    "1013 = SURFACE\n"
    "1014 = CURVE\n"
    "[RT_STRING]\n"
    "1000 = Choose the curve file\\nBrowse\n"
    "61715 = Please enter a number.\n"
    "2000 = Creation succeeded\n"
    "2006 = No plane found in the curve file %s. Nothing was written.\n";

// The entries of a transcript that begin with the text.
std::vector<std::string> entries(const std::vector<std::string>& transcript,
                                 const std::string& start) {
  // rfind with position 0 can match just at the start of the line, which makes it a prefix test.
  std::vector<std::string> found;
  for (const std::string& line : transcript)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

// Waits up to five seconds for the condition, the events going on.
bool wait_for(const std::function<bool()>& condition) {
  // The condition is asked once more for the result, so calling it again must do no harm.
  for (int k = 0; k < 500 && !condition(); ++k) QTest::qWait(10);
  return condition();
}

// Lines of a transcript that a dump wrote.
std::vector<std::string> dumps(const std::vector<std::string>& transcript) {
  // A dump is one "window" line followed by one indented line per control, so in the first dump
  // index 0 is the window and index n its nth control.
  std::vector<std::string> lines;
  for (const std::string& line : transcript)
    if (line.rfind("window ", 0) == 0 || line.rfind("  ", 0) == 0) lines.push_back(line);
  return lines;
}

class QtFlatmaker : public testing::Test {
 protected:
  // Runs before a test body makes a QtSession, since QApplication picks its platform when it is
  // constructed.
  QtFlatmaker() { use_offscreen_platform(); }
  // Runs the application on the real widgets; its exit status.
  int run_qt(const std::string& script) {
    // The session comes first because the player works on Qt widgets, and the player starts before
    // Run because Run does not return until the main dialog has ended.
    QtSession session("flatmaker", "flatmaker");
    QtScript player(script);
    player.start();
    CFlatmakerApp app(session.platform(), "flatmaker");
    const int status = app.Run();
    // Replaces the transcript of an earlier run in the same test, so its checks must come before
    // the next run_qt.
    qt_transcript = player.transcript();
    return status;
  }
  // The same script under the fake platform.
  std::vector<std::string> run_fake(const std::string& script) {
    // A kit of its own, so translations written through kit_ do not reach this run; scripts find
    // the test's files by their full paths.
    FlatmakerKit fake;
    fake.run(script);
    return fake.platform.transcript();
  }
  // Runs the application with the body acting on the main dialog as soon
  // as it is up (then the dialog is closed).
  void with_main_dialog(const std::function<void(QDialog&)>& body) {
    QtSession session("flatmaker", "flatmaker");
    // Queued before the application runs and executed by the dialog's own event loop, which is why
    // the body can work while Run is blocked.
    QTimer::singleShot(0, [&] {
      QDialog* dialog = nullptr;
      wait_for(
          [&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
      ASSERT_NE(dialog, nullptr);
      // A failed ASSERT inside the body leaves just the body, so the dialog is still closed and
      // Run returns.
      body(*dialog);
      dialog->close();
    });
    CFlatmakerApp app(session.platform(), "flatmaker");
    app.Run();
  }
  FlatmakerKit kit_;
  std::vector<std::string> qt_transcript;
};

TEST_F(QtFlatmaker, WidgetsMirrorTheTemplatesAfterTranslation) {
  // A partial translation: the texts it leaves out must stay as the templates give them, which the
  // comparison with the fake platform checks.
  kit_.write_translation("[RT_DIALOG_102]\ntitle = Flat face\n1003 = Create\n");
  // The three dumps show the box unticked, ticked by the script, and unticked again by a click.
  const std::string script = "dump\ncheck 1015 1\ndump\nclick 1015\ndump\nclose";
  EXPECT_EQ(run_qt(script), 0);
  FlatmakerKit fake;
  fake.write_translation("[RT_DIALOG_102]\ntitle = Flat face\n1003 = Create\n");
  fake.run(script);
  const std::vector<std::string> seen = dumps(qt_transcript);
  EXPECT_EQ(seen, dumps(fake.platform.transcript()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "window \"Flat face\" focus 1002 icon 128");
  EXPECT_EQ(seen[3], "  1003 button visible \"Create\" default");
  // Belongs to the first dump, where the box is still unticked and the height field therefore
  // hidden.
  EXPECT_EQ(seen[9], "  1006 edit hidden \"0\"");
}

TEST_F(QtFlatmaker, TabOrderFollowsTheTemplate) {
  std::string script = "dump\n";
  // There are eight tab stops while the height field is hidden, so the eighth Tab is back at 1002,
  // the ninth reaches 1004, and the backtab returns to 1002.
  for (int k = 0; k < 9; ++k) script += "key tab\ndump\n";
  script += "key backtab\ndump\nclose";
  run_qt(script);
  std::vector<std::string> focus;
  for (const std::string& line : qt_transcript)
    if (line.rfind("window ", 0) == 0) focus.push_back(line.substr(line.find("focus ") + 6));
  EXPECT_EQ(focus, (std::vector<std::string>{"1002 icon 128", "1004 icon 128", "1003 icon 128",
                                             "2 icon 128", "1000 icon 128", "1008 icon 128",
                                             "1009 icon 128", "1015 icon 128", "1002 icon 128",
                                             "1004 icon 128", "1002 icon 128"}));
  EXPECT_EQ(dumps(qt_transcript), dumps(run_fake(script)));
}

TEST_F(QtFlatmaker, EnterCreatesEscapeAndCloseEnd) {
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  // Nothing is clicked here: Enter alone must press the default button, and Escape must end the
  // dialog.
  EXPECT_EQ(run_qt("set 1002 " + curve + "\nset 1004 " + kit_.path("out.ccv") +
                   "\nkey enter\ndump\nkey escape"),
            0);
  // Twelve characters are the ten of the header line and the first two padding spaces of a number
  // written with %8.3f.
  EXPECT_EQ(testkit::read_file(kit_.path("out.ccv")).substr(0, 12), "2\t2\t10\t0.\n  ");
  EXPECT_NE(std::find(qt_transcript.begin(), qt_transcript.end(),
                      "message \"Creation succeded\" caption \"flatmaker\""),
            qt_transcript.end());
  EXPECT_EQ(run_qt("close"), 0);
  // Closing at once must leave no message and no script error behind.
  EXPECT_EQ(qt_transcript, std::vector<std::string>{});
}

TEST_F(QtFlatmaker, FullCreationByClicksAndKeys) {
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  // No output name is given: choosing part1.ccv and then the curve type must yield part1crv.ccv.
  const std::string script =
      "click 1000\nfile " + curve + "\nclick 1014\ndump\nclick 1003\ndump\nclose";
  EXPECT_EQ(run_qt(script), 0);
  // A curve file holds the points alone, with neither the header nor the extra line of a surface
  // file.
  EXPECT_EQ(testkit::read_file(kit_.path("part1crv.ccv")),
            "   0.000\t   0.000\t   5.000\n   1.000\t   0.000\t   5.000\n"
            "   1.000\t   1.000\t   5.000\n   0.000\t   1.000\t   5.000\n");
  // Removed so that the last check proves the fake run wrote the file itself.
  std::filesystem::remove(kit_.path("part1crv.ccv"));
  EXPECT_EQ(dumps(qt_transcript), dumps(run_fake(script)));
  EXPECT_TRUE(testkit::file_exists(kit_.path("part1crv.ccv")));
}

TEST_F(QtFlatmaker, BadNumberAndNoPlaneAreTold) {
  const std::string line = kit_.path("line.ccv");
  // Three points on one line determine no plane.
  testkit::write_file(line, "0 0 0\n1 0 0\n2 0 0\n");
  // The number is made valid before the box is unticked, because unticking over "abc" would itself
  // bring up a refusal and the count below would be three.
  run_qt("check 1015 1\nset 1006 abc\nclick 1003\ndump\nset 1006 1\nset 1002 " + line +
         "\nset 1004 " + kit_.path("o.zmt") + "\ncheck 1015 0\nclick 1003\nclose");
  std::vector<std::string> boxes;
  for (const std::string& entry : qt_transcript)
    if (entry.rfind("message ", 0) == 0) boxes.push_back(entry.substr(0, entry.find(" caption")));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "message \"Veuillez entrer un nombre.\"");
  EXPECT_EQ(boxes[1], "message \"Aucun plan ne se trouve dans le fichier de courbes " + line +
                          ". Rien n'a ete ecrit.\"");
  // The dump was taken after the refused number, whose field must now hold the focus.
  EXPECT_EQ(dumps(qt_transcript)[0], "window \"Planar Face Builder\" focus 1006 icon 128");
}

TEST_F(QtFlatmaker, FileDialogListsThePatternWithoutRegardToCase) {
  for (const char* name : {"PART.CCV", "b.ccv", "c.txt", "d.ref"})
    testkit::write_file(kit_.path(name), "");
  const std::filesystem::path start = std::filesystem::current_path();
  // open_file starts in the current directory, so the test moves there and goes back once the
  // dialog is closed.
  std::filesystem::current_path(kit_.path(""));
  QtSession session("flatmaker", "flatmaker");
  std::vector<std::string> listed;
  QTimer::singleShot(0, [&] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(files, nullptr);
    auto* view = files->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    // The model behind the list is filled asynchronously, so its rows are given up to two seconds
    // (200 waits of 10 ms) to appear.
    for (int wait = 0; wait < 200 && view->model()->rowCount(view->rootIndex()) < 2; ++wait)
      QTest::qWait(10);
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      listed.push_back(
          view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
    // Ends the dialog's event loop; without it open_file would not return, and rejecting is what
    // gives the empty result.
    files->reject();
  });
  zmt::dlg::FileOpenRequest request;
  request.initial_name = "*.ccv";
  EXPECT_EQ(session.platform().open_file(nullptr, request), std::nullopt);
  std::filesystem::current_path(start);
  // The view's order does not matter after this; in byte order capitals come first, so PART.CCV
  // precedes b.ccv.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"PART.CCV", "b.ccv", "home"}));  // and the folder
}

TEST_F(QtFlatmaker, GeometryComesFromDialogUnits) {
  QtSession session("flatmaker", "flatmaker");
  CFlatmakerApp app(session.platform(), "flatmaker");
  QtScript player("close");
  std::vector<std::pair<int, QRect>> rects;
  QSize size;
  // Queued before the player is started, because its script closes the dialog that is measured
  // here.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    size = dialog->size();
    for (QObject* child : dialog->children())
      if (auto* widget = qobject_cast<QWidget*>(child))
        rects.push_back({widget->objectName().toInt(), widget->geometry()});
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_TRUE(dialog->findChild<QPushButton*>("1003")->isDefault());
  });
  player.start();
  app.Run();
  auto rect = [&](int id) {
    for (const auto& [i, r] : rects)
      if (i == id) return r;
    return QRect();
  };
  // Controls keep their places in dialog units: a row, a column, sizes.
  EXPECT_EQ(rect(1002).x(), rect(1004).x());
  // The checks compare places with each other instead of with pixel counts, since pixels depend on
  // the font in use.
  EXPECT_LT(rect(1002).y(), rect(1004).y());
  EXPECT_EQ(rect(1002).width(), rect(1004).width());
  EXPECT_EQ(rect(1003).y(), rect(2).y());
  EXPECT_LT(rect(1003).right(), rect(2).x());
  EXPECT_GT(rect(1002).width(), 4 * rect(1000).width());
  EXPECT_LT(rect(1000).right(), size.width());
  EXPECT_LT(rect(1003).bottom(), size.height());
  EXPECT_GT(size.width(), size.height());  // 249 x 156 units
}

TEST_F(QtFlatmaker, PicturesOfBothDialogs) {
  const std::string folder = ZMT_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  // Each picture is taken while its dialog is in front: the second appears once the curve file has
  // been chosen, and the click on 1013 dismisses it.
  run_qt("check 1015 1\nset 1006 12.5\ngrab " + folder + "/dialog-102.png\nclick 1000\nfile " +
         curve + "\ngrab " + folder + "/dialog-129.png\nclick 1013\nclose");
  for (const char* name : {"/dialog-102.png", "/dialog-129.png"}) {
    const std::string png = testkit::read_file(folder + name);
    ASSERT_GT(png.size(), 1000u) << name;
    // A PNG file begins with one non-text byte followed by these three letters.
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
  // A step the script could not carry out is recorded as an "error" line, which would otherwise
  // pass unnoticed.
  EXPECT_EQ(std::count_if(qt_transcript.begin(), qt_transcript.end(),
                          [](const std::string& l) { return l.rfind("error", 0) == 0; }),
            0);
}

TEST_F(QtFlatmaker, NumbersStayInTheCRulesUnderAFrenchLocale) {
  testkit::ScratchDir locale_dir;
  if (!zmt::flat::test_support::use_french_locale(locale_dir)) GTEST_SKIP() << "no French locale";
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, "0 0 5.5\n1 0 5.5\n1 1 5.5\n0 1 5.5\n");
  // Made after the environment is changed, because QApplication takes its locale from there.
  QtSession session("flatmaker", "flatmaker");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  // A height with decimals, typed with a point, exposes a comma locale both when it is read and
  // when it is written.
  QtScript player("check 1015 1\nset 1006 12.25\nset 1002 " + curve + "\nset 1004 " +
                  kit_.path("o.zmt") + "\nclick 1003\ndump\nclose");
  player.start();
  CFlatmakerApp app(session.platform(), "flatmaker");
  app.Run();
  // The header is followed by 0 0 1, which is the unit normal of the level square, and then by its
  // corners at the typed height instead of 5.5.
  EXPECT_EQ(testkit::read_file(kit_.path("o.zmt")),
            "2\t2\t10\t0.\n   0.000\t   0.000\t   1.000\n"
            "   0.000\t   0.000\t  12.250\n   1.000\t   0.000\t  12.250\n"
            "   1.000\t   1.000\t  12.250\n   0.000\t   1.000\t  12.250\n");
  // A creation sets the height back to 0, but the box stays ticked and so the field remains
  // visible.
  EXPECT_EQ(dumps(player.transcript())[9], "  1006 edit visible \"0\"");
}

// Unticking the box after a height that is not a number: the refusal is
// said, the box is unticked and the height controls hidden with it; the
// height typed once the box is ticked again is the one taken.
TEST_F(QtFlatmaker, ARefusedHeightLeavesTheWindowAsTheBoxSays) {
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  run_qt("check 1015 1\nset 1006 abc\ncheck 1015 0\ndump\ncheck 1015 1\nset 1006 12.5\nset 1002 " +
         curve + "\nset 1004 " + kit_.path("o.zmt") + "\nclick 1003\nclose");
  const std::vector<std::string> seen = dumps(qt_transcript);
  // One window line and 13 controls, so index 13 below is the last control of the dialog.
  ASSERT_EQ(seen.size(), 14u);
  EXPECT_EQ(seen[8], "  1016 static hidden \"Valeur :\"");
  // The refused "abc" is gone from the field, which shows the stored height again.
  EXPECT_EQ(seen[9], "  1006 edit hidden \"0\"");
  EXPECT_EQ(seen[13], "  1015 check visible \"Definir Z de la surface/courbe\" checked 0");
  // One refusal and one success: ticking the box again and typing 12.5 must not bring up another
  // box.
  EXPECT_EQ(
      entries(qt_transcript, "message "),
      (std::vector<std::string>{"message \"Veuillez entrer un nombre.\" caption \"flatmaker\"",
                                "message \"Creation succeded\" caption \"flatmaker\""}));
  EXPECT_EQ(testkit::read_file(kit_.path("o.zmt")),
            "2\t2\t10\t0.\n   0.000\t   0.000\t   1.000\n"
            "   0.000\t   0.000\t  12.500\n   1.000\t   0.000\t  12.500\n"
            "   1.000\t   1.000\t  12.500\n   0.000\t   1.000\t  12.500\n");
}

// Every text of both dialogs fits the room the style gives it, in French
// and in English.
TEST_F(QtFlatmaker, EveryTextIsShownWholeInEachLanguage) {
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  // Checks the main dialog with its height controls shown, then the type dialog, which gives the
  // two entries expected per run.
  const std::string script =
      "check 1015 1\nfits\nclick 1000\nfile " + curve + "\nfits\nclick 1013\nclose";
  run_qt(script);
  EXPECT_EQ(entries(qt_transcript, "text"),
            (std::vector<std::string>{"texts whole", "texts whole"}));
  // The first run used the built-in French texts; from here on the same script meets the English
  // ones.
  kit_.write_translation(english);
  run_qt(script);
  EXPECT_EQ(entries(qt_transcript, "text"),
            (std::vector<std::string>{"texts whole", "texts whole"}));
}

// After "..." has chosen a file, Enter presses "Creer": it does not open the
// file dialog again.
TEST_F(QtFlatmaker, EnterAfterBrowsingCreates) {
  const std::string curve = kit_.path("part1.ccv");
  testkit::write_file(curve, square);
  const std::string axis = kit_.path("same.ref");
  // Both matrices are identities, so going to the axis system and back leaves the points where
  // they were and the output equals the square.
  testkit::write_file(axis,
                      "1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n"
                      "0 0 0 1\n");
  run_qt("click 1000\nfile " + curve + "\nclick 1014\nclick 1009\nfile " + axis +
         "\nkey enter\nclose");
  // One for the curve and one for the axis system; a third would mean that Enter had pressed the
  // browse button last used.
  EXPECT_EQ(entries(qt_transcript, "file-open ").size(), 2u);
  EXPECT_EQ(entries(qt_transcript, "message "),
            std::vector<std::string>{"message \"Creation succeded\" caption \"flatmaker\""});
  EXPECT_EQ(testkit::read_file(kit_.path("part1crv.ccv")),
            "   0.000\t   0.000\t   5.000\n   1.000\t   0.000\t   5.000\n"
            "   1.000\t   1.000\t   5.000\n   0.000\t   1.000\t   5.000\n");
}

// The program's own messages are in the language of the window: French
// as built, or from the translation file.
TEST_F(QtFlatmaker, MessagesSpeakTheWindowsLanguage) {
  const std::string line = kit_.path("line.ccv");
  testkit::write_file(line, "0 0 0\n1 0 0\n2 0 0\n");
  // Provokes two messages in one run: the refused number, then, with the height unticked, the
  // curve file without a plane.
  const std::string script =
      "check 1015 1\nset 1006 abc\nclick 1003\nset 1006 1\ncheck 1015 0\nset "
      "1002 " +
      line + "\nset 1004 " + kit_.path("o.zmt") + "\nclick 1003\nclose";
  run_qt(script);
  EXPECT_EQ(
      entries(qt_transcript, "message "),
      (std::vector<std::string>{"message \"Veuillez entrer un nombre.\" caption \"flatmaker\"",
                                "message \"Aucun plan ne se trouve dans le fichier de courbes " +
                                    line + ". Rien n'a ete ecrit.\" caption \"flatmaker\""}));
  kit_.write_translation(english);
  run_qt(script);
  // The second text also shows that %s in a translated message is replaced by the path of the
  // curve file.
  EXPECT_EQ(entries(qt_transcript, "message "),
            (std::vector<std::string>{"message \"Please enter a number.\" caption \"flatmaker\"",
                                      "message \"No plane found in the curve file " + line +
                                          ". Nothing was written.\" caption \"flatmaker\""}));
}

// The cursor resting on a control shows its tooltip, and its status text in
// the status line of the main window; once the cursor has left the
// controls, the status line is empty again.
TEST_F(QtFlatmaker, TooltipsAndStatusTextShowInTheWindow) {
  // The string holds the status text first and the tooltip after the line break, so "Choose the
  // curve file\nBrowse" gives both expected values. An empty translation leaves the French ones.
  struct Case {
    const char* translation;
    const char* tooltip;
    const char* status;
  } cases[] = {{"", "Parcourir", "Choisir le fichier de courbes"},
               {english, "Browse", "Choose the curve file"}};
  for (const Case& c : cases) {
    kit_.write_translation(c.translation);
    // Filled while the dialog is open and compared after it has closed, when its widgets no longer
    // exist.
    std::string tooltip, status, status_after;
    with_main_dialog([&](QDialog& dialog) {
      QStatusBar* line = dialog.findChild<QStatusBar*>();
      ASSERT_NE(line, nullptr);
      QWidget* browse = dialog.findChild<QWidget*>("1000");
      QCursor::setPos(dialog.mapToGlobal(browse->geometry().center()));
      // A tooltip comes after a delay, so the texts are read once it is visible. If it never
      // shows, the comparisons below fail.
      wait_for([] { return QToolTip::isVisible(); });
      // Both texts must be read before the cursor moves away, since leaving the control empties
      // the status line.
      tooltip = QToolTip::text().toStdString();
      status = line->currentMessage().toStdString();
      QCursor::setPos(dialog.mapToGlobal(QPoint(2, 2)));  // over no control
      wait_for([&] { return line->currentMessage().isEmpty(); });
      status_after = line->currentMessage().toStdString();
    });
    EXPECT_EQ(tooltip, c.tooltip);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(status_after, "");
  }
}

}  // namespace
