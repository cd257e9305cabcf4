// Data exchange between the sample dialog's controls and its fields: the
// initial transfer, text, numbers and check boxes, hidden controls, and the
// refusal of a text that is not a number.
#include <gtest/gtest.h>

#include "flatmaker/dlg/tests/sample_dialogs.h"

namespace {

using namespace zmt::dlg;
using namespace zmt::dlg::test_support;

class ExchangeTest : public SampleDialogTest {};

TEST_F(ExchangeTest, StartShowsTheFieldsInTheControls) {
  dialog_.value = 12.5f;
  dialog_.ticked = 1;
  run("dump\nclose");
  const std::vector<std::string>& t = platform_.transcript();
  EXPECT_EQ(t[2], "  10 edit visible \"start\"");
  EXPECT_EQ(t[3], "  11 edit hidden \"12.5\"");
  EXPECT_EQ(t[7], "  14 check visible \"Tick\" checked 1");
}

TEST_F(ExchangeTest, SavedFieldsComeFromTheControls) {
  run("set 10 part one\nclick 14\nset 11  -2.25 \nclick 12\nclose");
  EXPECT_EQ(dialog_.name, "part one");
  EXPECT_EQ(dialog_.value, -2.25f);
  EXPECT_EQ(dialog_.ticked, 1);
  EXPECT_EQ(dialog_.go_count, 1);
}

TEST_F(ExchangeTest, HiddenControlsAreExchangedToo) {
  run("close");
  Window& window = *dialog_.window();
  ASSERT_FALSE(window.control(number_box)->visible);
  window.set_text(number_box, "7.5");
  EXPECT_TRUE(dialog_.UpdateData(true));
  EXPECT_EQ(dialog_.value, 7.5f);
  window.set_text(number_box, "seven");
  EXPECT_FALSE(dialog_.UpdateData(true));
  EXPECT_EQ(platform_.boxes().size(), 1u);
  dialog_.value = 3;
  EXPECT_TRUE(dialog_.UpdateData(false));
  EXPECT_EQ(window.control(number_box)->text, "3");
}

TEST_F(ExchangeTest, TextThatIsNoNumberStopsTheExchange) {
  for (const char* bad : {"abc", "", "1,5", "nan", "inf", "1e39"}) {
    FakePlatform platform;
    SampleDialog dialog(platform, resources_);
    platform.add_script("click 14\nset 10 typed\nset 11 " + std::string(bad) +
                        "\nkey enter\ndump\nclose");
    dialog.DoModal();
    EXPECT_EQ(dialog.go_count, 0) << bad;
    EXPECT_EQ(dialog.name, "start") << bad;  // exchanged after the number: not reached
    ASSERT_EQ(platform.boxes().size(), 1u) << bad;
    EXPECT_EQ(platform.boxes()[0].text, "Please enter a number.");
    EXPECT_EQ(platform.boxes()[0].caption, "sampler");
    EXPECT_EQ(platform.boxes()[0].icon, MessageBoxIcon::warning);
    EXPECT_NE(platform.transcript_text().find("window \"Sample\" focus 11"), std::string::npos)
        << bad;
  }
}

TEST_F(ExchangeTest, NumberRefusedWhileHiddenBlocksEveryExchange) {
  // A bad text in the number box refuses every exchange, the check box's
  // too (which then leaves the box shown), until it is corrected.
  run("click 14\nset 11 x\nclick 14\nclick 12\nset 11 4\nclick 12\nclose");
  EXPECT_EQ(platform_.boxes().size(), 2u);
  EXPECT_EQ(dialog_.go_count, 1);
  EXPECT_EQ(dialog_.value, 4.0f);
}

TEST_F(ExchangeTest, NumbersInTheCRules) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"0", 0},       {"  12.5  ", 12.5f}, {"+3", 3},
               {"-1e2", -100}, {"0x10", 16},        {".5", 0.5f}};
  for (const Case& c : cases) {
    FakePlatform platform;
    SampleDialog dialog(platform, resources_);
    platform.add_script("click 14\nset 11 " + std::string(c.text) + "\nclick 12\nclose");
    dialog.DoModal();
    EXPECT_EQ(dialog.value, c.value) << c.text;
    EXPECT_TRUE(platform.boxes().empty()) << c.text;
  }
}

}  // namespace
