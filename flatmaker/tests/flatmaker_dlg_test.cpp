// The application's flows under the fake platform: browsing for the curve
// and the question dialog, the output name, the height controls, creations
// of a surface and a curve, and the refusals.
#include <gtest/gtest.h>

#include "flatmaker/flatmaker_dlg.h"
#include "flatmaker/tests/flatmaker_kit.h"

namespace {

using namespace zmt::flat;
using namespace zmt::flat::test_support;
namespace testkit = zmt::testkit;

// Drives the application with short scripts of clicks, typed texts and file choices, then checks
// the files on disk and what the fake platform recorded: control dumps, message boxes, beeps and
// file requests. A flow usually browses for a curve, answers the question dialog, which fixes both
// the output name and the kind of file, and then presses "Creer" (1003). A successful creation
// empties the names, while a skipped or failed one keeps them. The square lies at z = 5, so a
// height of its own is easy to tell from a defined one.
const char* const square = "0 0 5\n1 0 5\n1 1 5\n0 1 5\n";
// The curve file written for the square: one line a point, three decimals, each number padded to
// eight characters and tabs between them. The comparisons are exact, so a change of padding fails
// them.
const char* const square_at_5 =
    "   0.000\t   0.000\t   5.000\n   1.000\t   0.000\t   5.000\n"
    "   1.000\t   1.000\t   5.000\n   0.000\t   1.000\t   5.000\n";

// The suffix replaces what follows the last dot of the file name, so "/d/a.b.ccv" gives
// "/d/a.bsfc.zmt". A dot in a folder name does not count: "/data.d/part1" has no extension and
// gives "erreur!!!", a text that a creation later treats as no output name.
TEST(OutputName, CutAtTheLastDotOfTheFileName) {
  struct Case {
    const char* path;
    const char* surface;
    const char* curve;
  } cases[] = {
      {"/data/part1.ccv", "/data/part1sfc.zmt", "/data/part1crv.ccv"},
      {"/d/my.dir/p.ccv", "/d/my.dir/psfc.zmt", "/d/my.dir/pcrv.ccv"},
      {"./p.ccv", "./psfc.zmt", "./pcrv.ccv"},
      {"/d/a.b.ccv", "/d/a.bsfc.zmt", "/d/a.bcrv.ccv"},
      {"C:\\my.dir\\part1.ccv", "C:\\my.dir\\part1sfc.zmt", "C:\\my.dir\\part1crv.ccv"},
      {"p.ccv", "psfc.zmt", "pcrv.ccv"},
      {"/data/part1", "erreur!!!", "erreur!!!"},
      {"/data.d/part1", "erreur!!!", "erreur!!!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_name_for(c.path, true), c.surface) << c.path;
    EXPECT_EQ(output_name_for(c.path, false), c.curve) << c.path;
  }
}

// The kit is built anew for each test, so the transcript, the boxes and the scratch folder start
// empty. None of these tests writes a translation file, hence the resource texts in the expected
// dumps.
class FlatmakerFlows : public testing::Test {
 protected:
  // The name is fixed, so a second call in the same test would replace the first curve.
  std::string curve(const std::string& text = square) {
    const std::string path = kit_.path("part1.ccv");
    testkit::write_file(path, text);
    return path;
  }
  FlatmakerKit kit_;
};

TEST_F(FlatmakerFlows, QuestionAnswersChooseTheOutput) {
  const std::string path = curve();
  // Of the five answers only the click on 1014 asks for a curve file; leaving the question by
  // Escape or by closing it counts as a surface.
  struct Case {
    const char* answer;
    const char* suffix;
  } cases[] = {
      {"click 1014", "crv.ccv"}, {"click 1013", "sfc.zmt"}, {"key escape", "sfc.zmt"},
      {"close", "sfc.zmt"},      {"key enter", "sfc.zmt"},  // Enter presses SURFACE, which has the
                                                            // focus
  };
  for (const Case& c : cases) {
    FlatmakerKit kit;
    kit.run("file " + path + "\nclick 1000\n" + c.answer + "\ndump\nclose");
    // Dropping four characters removes ".ccv", which leaves the stem that output_name_for builds
    // on.
    const std::string stem = path.substr(0, path.size() - 4);
    EXPECT_EQ(dumped(kit.platform, 1004), "  1004 edit visible \"" + stem + c.suffix + "\"")
        << c.answer;
    EXPECT_EQ(dumped(kit.platform, 1002), "  1002 edit visible \"" + path + "\"") << c.answer;
  }
}

TEST_F(FlatmakerFlows, BrowsingKeepsTypedTextAndCancelChangesNothing) {
  // Three browses in one session: the curve, whose choice replaces the output name typed before
  // it, then the axis file cancelled, then the axis file chosen.
  kit_.run(
      "set 1008 /axes/a.ref\nset 1004 typed\nclick 1000\nfile /d/p.ccv\nclick 1014\ndump\n"
      "click 1009\nfile-cancel\ndump\nclick 1009\nfile /axes/b.ref\ndump\nclose");
  const std::vector<std::string>& t = kit_.platform.transcript();
  EXPECT_EQ(kit_.platform.file_requests().size(), 3u);
  EXPECT_EQ(kit_.platform.file_requests()[0].initial_name, "*.ccv");
  EXPECT_EQ(kit_.platform.file_requests()[1].initial_name, "*.ref");
  EXPECT_EQ(dumped(kit_.platform, 1008), "  1008 edit visible \"/axes/b.ref\"");
  EXPECT_EQ(dumped(kit_.platform, 1004), "  1004 edit visible \"/d/pcrv.ccv\"");
  // After the curve: the typed axis name kept; after the cancelled browse: the same.
  int kept = 0;
  for (const std::string& line : t) kept += line == "  1008 edit visible \"/axes/a.ref\"";
  // The third dump already shows "/axes/b.ref", so two of the three dumps hold the typed name.
  EXPECT_EQ(kept, 2);
}

TEST_F(FlatmakerFlows, HeightControlsFollowTheCheckBox) {
  kit_.run("check 1015 1\ndump\ncheck 1015 0\ndump\nclose");
  const std::string t = kit_.platform.transcript_text();
  // The shown state is searched in the whole transcript because dumped() reads the last dump only,
  // which is taken after the box is unticked.
  EXPECT_NE(t.find("  1016 static visible \"Valeur :\"\n  1006 edit visible \"0\""),
            std::string::npos);
  EXPECT_EQ(dumped(kit_.platform, 1016), "  1016 static hidden \"Valeur :\"");
  EXPECT_EQ(dumped(kit_.platform, 1006), "  1006 edit hidden \"0\"");
  EXPECT_EQ(dumped(kit_.platform, 1015),
            "  1015 check visible \"Definir Z de la surface/courbe\" checked 0");
}

TEST_F(FlatmakerFlows, SurfaceCreationEmptiesTheNamesAndKeepsTheFlags) {
  const std::string path = curve();
  kit_.run("file " + path +
           "\nclick 1000\nclick 1013\ncheck 1015 1\nset 1006 12.5\nclick 1003\ndump\nclose");
  const std::string stem = path.substr(0, path.size() - 4);
  EXPECT_EQ(testkit::read_file(stem + "sfc.zmt"),
            "2\t2\t10\t0.\n   0.000\t   0.000\t   1.000\n"
            "   0.000\t   0.000\t  12.500\n   1.000\t   0.000\t  12.500\n"
            "   1.000\t   1.000\t  12.500\n   0.000\t   1.000\t  12.500\n");
  EXPECT_NE(kit_.platform.transcript_text().find(
                "message \"Creation succeded\" caption \"flatmaker\" information -> 1"),
            std::string::npos);
  // The height goes back to 0 together with the names, but the tick of 1015 stays, so 1016 and
  // 1006 are still visible.
  EXPECT_EQ(last_dump(kit_.platform),
            (std::vector<std::string>{
                "window \"Planar Face Builder\" focus 1003 icon 128",  // the button clicked
                "  1002 edit visible \"\"",
                "  1004 edit visible \"\"",
                "  1003 button visible \"Creer\" default",
                "  2 button visible \"Fermer\"",
                "  1001 static visible \"Entrer ou Selectionner une courbe :\"",
                "  1017 static visible \"Entrer le nom du fichier a generer :\"",
                "  1000 button visible \"...\"",
                "  1016 static visible \"Valeur :\"",
                "  1006 edit visible \"0\"",
                "  1008 edit visible \"\"",
                "  1009 button visible \"...\"",
                "  1018 static visible \"Repere :\"",
                "  1015 check visible \"Definir Z de la surface/courbe\" checked 1",
            }));
  EXPECT_EQ(kit_.platform.beeps(), 0);
}

TEST_F(FlatmakerFlows, CurveCreationThenASecondOneWithTheFlagKept) {
  const std::string path = curve();
  // The first creation empties both names, so they are typed again. The question is not asked a
  // second time: the kind chosen with 1014 must last, even for an output name that was typed and
  // not derived.
  kit_.run("file " + path + "\nclick 1000\nclick 1014\nclick 1003\nset 1002 " + path +
           "\nset 1004 " + kit_.path("again.ccv") + "\nclick 1003\nclose");
  const std::string stem = path.substr(0, path.size() - 4);
  EXPECT_EQ(testkit::read_file(stem + "crv.ccv"), square_at_5);
  EXPECT_EQ(testkit::read_file(kit_.path("again.ccv")), square_at_5);  // still a curve file
  EXPECT_EQ(kit_.platform.boxes().size(), 2u);
}

TEST_F(FlatmakerFlows, CreerWithoutCurveOrOutputDoesNothing) {
  const std::string path = curve();
  testkit::write_file(kit_.path("noext"), square);  // a curve whose name gives "erreur!!!"
  // Four presses of "Creer", each lacking something else: both names, the output name, an existing
  // curve file, and last a usable output name, since "noext" has no extension.
  kit_.run("click 1003\nset 1002 " + path + "\nclick 1003\nset 1002 " + kit_.path("none.ccv") +
           "\nset 1004 " + kit_.path("out.zmt") + "\nclick 1003\nset 1002 " + kit_.path("x") +
           "\nclick 1000\nfile " + kit_.path("noext") + "\nclick 1013\nclick 1003\ndump\nclose");
  // A creation with nothing to work on is silent: no box and no beep, unlike the failures of the
  // next test.
  EXPECT_TRUE(kit_.platform.boxes().empty());
  EXPECT_EQ(kit_.platform.beeps(), 0);
  EXPECT_EQ(dumped(kit_.platform, 1004), "  1004 edit visible \"erreur!!!\"");
  EXPECT_FALSE(testkit::file_exists(kit_.path("out.zmt")));
  EXPECT_FALSE(testkit::file_exists("erreur!!!"));
}

TEST_F(FlatmakerFlows, NoPlaneBeepsAndFailuresSayWhy) {
  const std::string line = curve("0 0 0\n1 0 0\n2 0 0\n");
  // The first press meets three points on one line. The second has the same points but names the
  // curve as its own output, and the message about the same file takes precedence over the missing
  // plane.
  kit_.run("set 1002 " + line + "\nset 1004 " + kit_.path("out.zmt") + "\nclick 1003\nset 1004 " +
           line + "\nclick 1003\ndump\nclose");
  ASSERT_EQ(kit_.platform.boxes().size(), 2u);
  EXPECT_EQ(kit_.platform.beeps(), 1);
  EXPECT_EQ(kit_.platform.boxes()[0].icon, zmt::dlg::MessageBoxIcon::warning);
  // In the window's language, French without a translation file.
  EXPECT_EQ(kit_.platform.boxes()[0].text,
            "Aucun plan ne se trouve dans le fichier de courbes " + line + ". Rien n'a ete ecrit.");
  EXPECT_EQ(
      kit_.platform.boxes()[1].text,
      "Le fichier a creer est le fichier de courbes lui-meme : " + line + ". Rien n'a ete ecrit.");
  EXPECT_EQ(kit_.platform.boxes()[1].caption, "flatmaker");
  // Had the second press gone on to write, it would have overwritten the user's curve.
  EXPECT_EQ(testkit::read_file(line), "0 0 0\n1 0 0\n2 0 0\n");
  EXPECT_FALSE(testkit::file_exists(kit_.path("out.zmt")));
  EXPECT_EQ(dumped(kit_.platform, 1002), "  1002 edit visible \"" + line + "\"");  // names kept
}

TEST_F(FlatmakerFlows, BadHeightStopsEveryHandlerThatReadsTheControls) {
  const std::string path = curve();
  // With "abc" in the height box, unticking 1015 costs one refusal but brings back the last
  // accepted height, so ticking it again raises no box. Typing 2 then lets the creation through.
  kit_.run("check 1015 1\nset 1006 abc\nset 1002 " + path + "\nset 1004 " + kit_.path("o.zmt") +
           "\nclick 1003\ndump\nclick 1000\nclick 1009\ncheck 1015 0\ncheck 1015 1\nset 1006 "
           "2\nclick 1003\nclose");
  const auto& boxes = kit_.platform.boxes();
  ASSERT_EQ(boxes.size(), 5u);
  // Creer, both browses and the check box are refused while the text stays.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(boxes[k].text, "Veuillez entrer un nombre.") << k;
  EXPECT_EQ(boxes[4].text, "Creation succeded");
  EXPECT_TRUE(kit_.platform.file_requests().empty());  // the browses stopped before their dialog
  // The only dump was taken right after the refused "Creer": the focus has moved from the button
  // to the height box, where the text must be corrected.
  EXPECT_EQ(last_dump(kit_.platform)[0], "window \"Planar Face Builder\" focus 1006 icon 128");
  EXPECT_NE(testkit::read_file(kit_.path("o.zmt")).find("   2.000\n"), std::string::npos);
}

TEST_F(FlatmakerFlows, ARefusedHeightStillLetsTheBoxHideItsControls) {
  kit_.run("check 1015 1\nset 1006 abc\ncheck 1015 0\ndump\ncheck 1015 1\ndump\nclose");
  // The untick reads "abc" and is refused; the later tick reads the restored 0 and passes.
  ASSERT_EQ(kit_.platform.boxes().size(), 1u);
  EXPECT_EQ(kit_.platform.boxes()[0].text, "Veuillez entrer un nombre.");
  const std::string t = kit_.platform.transcript_text();
  // Unticked: both height controls hidden, the box holding the last height
  // accepted again; ticked again: shown with it.
  EXPECT_NE(t.find("  1016 static hidden \"Valeur :\"\n  1006 edit hidden \"0\""),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("  1015 check visible \"Definir Z de la surface/courbe\" checked 0"),
            std::string::npos);
  EXPECT_EQ(dumped(kit_.platform, 1006), "  1006 edit visible \"0\"");
  EXPECT_EQ(dumped(kit_.platform, 1015),
            "  1015 check visible \"Definir Z de la surface/courbe\" checked 1");
}

TEST_F(FlatmakerFlows, EnterAfterChoosingAFileCreates) {
  const std::string path = curve();
  // The axis name is emptied before the creation because nothing in this test makes "/axes/a.ref",
  // and an axis file that cannot be opened fails the creation.
  kit_.run("click 1009\nfile /axes/a.ref\ndump\nset 1008 \nclick 1000\nfile " + path +
           "\nclick 1013\nkey enter\nclose");
  // After each browse the focus is on "Creer": Enter creates, it opens no
  // third file dialog.
  EXPECT_EQ(kit_.platform.file_requests().size(), 2u);
  EXPECT_NE(
      kit_.platform.transcript_text().find("window \"Planar Face Builder\" focus 1003 icon 128"),
      std::string::npos);
  EXPECT_EQ(kit_.platform.boxes().size(), 1u);
  // The surface header is ten characters long with its tabs and newline; the points are checked by
  // the surface test above.
  EXPECT_EQ(testkit::read_file(path.substr(0, path.size() - 4) + "sfc.zmt").substr(0, 10),
            "2\t2\t10\t0.\n");
}

}  // namespace
