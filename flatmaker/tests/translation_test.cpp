// The translator: sections and keys of the translation file against the
// texts seen, escapes, the file's states, the window and menu signatures,
// the string table, and the tooltip path of the translating behaviour.
#include <gtest/gtest.h>

#include "flatmaker/flatmaker_dlg.h"
#include "flatmaker/flatmaker_resources.h"
#include "flatmaker/tests/flatmaker_kit.h"
#include "flatmaker/translated_dialog.h"

namespace {

using namespace zmt::flat;
using namespace zmt::flat::test_support;
namespace dlg = zmt::dlg;
namespace testkit = zmt::testkit;

// Follows a text from the translation file to the screen, first through whole runs of the
// application and then through the translator and its helpers alone. A dialog or menu is
// recognised by the signature made of its ids, which leads to the resource id and so to the
// section holding its texts; a text without an entry stays as the resource has it. The later tests
// replace the file with a table of fixed texts and use modules of their own. The string tables are
// shared by the process, so the test that fills them resets them first.
class TranslationTest : public testing::Test {
 protected:
  FlatmakerKit kit_;
};

TEST_F(TranslationTest, DialogTextsComeFromTheirSection) {
  // In the section of a dialog the keys are "title" and the ids of its controls. ASCII(43) stands
  // for + and ASCII(61) for =, two characters that the file's own syntax uses. The section of
  // dialog 129 is there as well and must not disturb dialog 102.
  kit_.write_translation(
      "[RT_DIALOG_102]\n"
      "title = Flat face\n"
      "1003 = Create\n"
      "1001 = one ASCII(43) ASCII(43) two\n"
      "1017 = a ASCII(61) b ASCII(61)\n"
      "1018 = raw+plus\n"
      "1000 = two ++ one\n"
      "1016 = Value # a comment\n"
      "1004 = typed\n"
      "[RT_DIALOG_129]\n"
      "1013 = FLAT\n");
  EXPECT_EQ(kit_.run("dump\nclose"), 0);
  EXPECT_EQ(kit_.platform.transcript(),
            (std::vector<std::string>{
                "open 102 \"Planar Face Builder\"",  // the resource, before the start
                "window \"Flat face\" focus 1002 icon 128",
                "  1002 edit visible \"\"",
                "  1004 edit visible \"typed\"",  // an entry for an edit box fills it
                "  1003 button visible \"Create\" default",
                "  2 button visible \"Fermer\"",
                "  1001 static visible \"one + ASCII(43) two\"",  // the first escape only
                "  1017 static visible \"a = b ASCII(61)\"",
                "  1000 button visible \"two + one\"",
                "  1016 static hidden \"Value \"",  // blanks before a comment stay
                "  1006 edit hidden \"0\"",
                "  1008 edit visible \"\"",
                "  1009 button visible \"...\"",
                "  1018 static visible \"raw$(ZMTNULL)plus\"",  // a lone '+' of the file
                "  1015 check visible \"Definir Z de la surface/courbe\" checked 0",
                "end 102 2",
            }));
}

TEST_F(TranslationTest, QuestionDialogIsTranslatedToo) {
  kit_.write_translation("[RT_DIALOG_129]\ntitle = Kind\n1013 = FLAT\n1019 = Surface or curve?\n");
  // The dump is taken while the question is open, so last_dump gives that dialog and not the main
  // window behind it.
  kit_.run("file /d/a.ccv\nclick 1000\ndump\nkey escape\nclose");
  EXPECT_EQ(last_dump(kit_.platform),
            (std::vector<std::string>{
                "window \"Kind\" focus 1013", "  1019 static visible \"Surface or curve?\"",
                "  1013 button visible \"FLAT\"", "  1014 button visible \"COURBE\""}));
}

TEST_F(TranslationTest, MissingUnreadableOrSectionlessFilesLeaveTheResourceTexts) {
  // State 0 has no file at all, state 1 a folder in its place, and state 2 a readable file that
  // lacks the section of the dialog.
  for (int state = 0; state < 3; ++state) {
    FlatmakerKit kit;
    if (state == 1) testkit::make_dirs(kit.home() + "/texte/FLATMAKER.ang");  // no file to read
    if (state == 2) kit.write_translation("[RT_DIALOG_999]\ntitle = Other\n");
    kit.run("dump\nclose");
    EXPECT_EQ(kit.platform.transcript()[1], "window \"Planar Face Builder\" focus 1002 icon 128")
        << state;
    EXPECT_EQ(dumped(kit.platform, 1003), "  1003 button visible \"Creer\" default") << state;
    EXPECT_EQ(dumped(kit.platform, 2), "  2 button visible \"Fermer\"") << state;
  }
  MMessageTranslation translator;
  // A missing file is not fatal: Open answers -1, and the selection and the lookup after it fail
  // in the same way.
  EXPECT_EQ(translator.Open(kit_.home() + "/texte/FLATMAKER.none"), -1);
  EXPECT_EQ(translator.SelectSection("RT_DIALOG_102"), -1);
  // A failed lookup must not touch the text, so a caller can pass the resource's text and simply
  // keep it.
  std::string text = "kept";
  EXPECT_EQ(translator.Translate("title", text), -1);
  EXPECT_EQ(text, "kept");
}

TEST_F(TranslationTest, SyntaxErrorEndsTheProgram) {
  kit_.write_translation("/bogus\n");
  // A file with bad syntax is not passed over like a missing one: the program ends and names the
  // file and the line. The message is matched as a regular expression, hence the ".*" in it.
  EXPECT_EXIT(kit_.run("close"), testing::ExitedWithCode(255),
              "load_messages: file '.*FLATMAKER.ang', line 1.*Unknown keyword : '/bogus'");
}

TEST_F(TranslationTest, SectionsKeysAndSelection) {
  kit_.write_translation("[A]\nk = 1\n[B]\nk = 2\n");
  MMessageTranslation translator;
  ASSERT_EQ(translator.Open(kit_.home() + "/texte/FLATMAKER.ang"), 1);
  std::string text;
  EXPECT_EQ(translator.Translate("k", text), -1);  // no section selected yet
  // The key stands in both sections with different values, so the 2 read next proves that the
  // selection and not the order in the file decides.
  EXPECT_EQ(translator.SelectSection("B"), 1);
  EXPECT_EQ(translator.Translate("k", text), 1);
  EXPECT_EQ(text, "2");
  EXPECT_EQ(translator.Translate("missing", text), -1);
  EXPECT_EQ(text, "2");
  EXPECT_EQ(translator.SelectSection("a"), -1);    // exact case
  EXPECT_EQ(translator.Translate("k", text), -1);  // a failed selection selects nothing
  // The base class has no texts of its own and refuses all three calls; the table translator
  // further down overrides two of them.
  MTranslation none;
  EXPECT_EQ(none.Open("x"), -1);
  EXPECT_EQ(none.SelectSection("A"), -1);
  EXPECT_EQ(none.Translate("k", text), -1);
}

TEST(TranslationHelpers, SplitsEscapesAndReplacements) {
  // The first separator, a newline or a backslash followed by n, parts the status text before it
  // from the tooltip after it, and later separators stay in the tooltip. Without a separator both
  // get the whole text.
  struct Split {
    const char* text;
    const char* tooltip;
    const char* status;
  } splits[] = {
      {"Open file\\nOpen", "Open", "Open file"},
      {"Save\nSave it", "Save it", "Save"},
      {"a\\nb\nc", "b\nc", "a"},
      {"Whole", "Whole", "Whole"},
      {"", "", ""},
  };
  for (const Split& s : splits) {
    std::string tooltip, status;
    SplitStatusText(s.text, tooltip, status);
    EXPECT_EQ(tooltip, s.tooltip) << s.text;
    EXPECT_EQ(status, s.status) << s.text;
  }
  std::string text = "1+1=2+0";
  // With 1 the call writes the character as its escape, and with 0 it turns the escape back. Each
  // call changes one occurrence: the second + of "1+1=2+0" stays.
  UnescapeAscii(text, 1, 43);
  EXPECT_EQ(text, "1ASCII(43)1=2+0");
  UnescapeAscii(text, 1, 61);
  EXPECT_EQ(text, "1ASCII(43)1ASCII(61)2+0");
  UnescapeAscii(text, 0, 43);
  EXPECT_EQ(text, "1+1ASCII(61)2+0");
  text = "a b  c";
  // With 1 every occurrence of the character is replaced by the string, two blanks giving two
  // hyphens.
  ReplaceAll(text, 1, ' ', "-");
  EXPECT_EQ(text, "a-b--c");
  // With 0 it works the other way, from the string to the character: "--" becomes one blank and
  // the single hyphen is left.
  ReplaceAll(text, 0, ' ', "--");
  EXPECT_EQ(text, "a-b c");
  text = "x";
  // The replacement contains the character it replaces, so this would never end if the inserted
  // text were searched again.
  ReplaceAll(text, 1, 'x', "xx");
  EXPECT_EQ(text, "xx");
}

TEST(TranslationHelpers, WindowSignaturesFindTheDialogIds) {
  const dlg::ResourceModule& resources = program_resources();
  const dlg::Window main_window(*resources.dialog(IDD_MAIN_DIALOG), resources);
  const dlg::Window question(*resources.dialog(IDD_TYPE_DIALOG), resources);
  // The signature is the control ids in template order, run together without separators: 1002,
  // 1004, 1003, 2, 1001 and so on. Adding, removing or reordering controls in the resource
  // therefore changes it.
  EXPECT_EQ(WindowSignature(main_window), "1002100410032100110171000101610061008100910181015");
  EXPECT_EQ(WindowSignature(question), "101910131014");
  MTranslation translator;
  EXPECT_EQ(translator.FindDialogId(main_window), IDD_MAIN_DIALOG);
  EXPECT_EQ(translator.FindDialogId(question), IDD_TYPE_DIALOG);
  // A window that matches no dialog gives 0, which serves as no id.
  EXPECT_EQ(translator.FindDialogId(dlg::Window()), 0);
}

// A translator with fixed texts, over a module of the test's own.
class TableTranslation : public MTranslation {
 public:
  explicit TableTranslation(std::map<std::string, std::map<std::string, std::string>> sections)
      : sections_(std::move(sections)) {}
  // An unknown name leaves the selection at the end of the map, so the lookups that follow fail,
  // as they do in the translator that reads a file.
  int SelectSection(const std::string& name) override {
    selected_ = sections_.find(name);
    return selected_ == sections_.end() ? -1 : 1;
  }
  // The text is written only when the key is found; otherwise the caller's stays.
  int Translate(const std::string& key, std::string& text) override {
    if (selected_ == sections_.end()) return -1;
    auto found = selected_->second.find(key);
    if (found == selected_->second.end()) return -1;
    text = found->second;
    return 1;
  }

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
  // Must be declared after sections_, because its initial value is taken from that map and members
  // are built in the order of their declaration. The end of the map means that no section is
  // selected.
  std::map<std::string, std::map<std::string, std::string>>::iterator selected_ = sections_.end();
};

dlg::MenuItemTemplate command(const char* text, int id) {
  return {dlg::MenuItemKind::command, text, id, {}};
}
// A popup has the id 0, so its translation is looked up by its text and not by its id.
dlg::MenuItemTemplate popup(const char* text, std::vector<dlg::MenuItemTemplate> items) {
  return {dlg::MenuItemKind::popup, text, 0, std::move(items)};
}
const dlg::MenuItemTemplate separator{dlg::MenuItemKind::separator, "", 0, {}};

// Each call builds a separate list, so a menu under test and the template in the module share
// nothing.
std::vector<dlg::MenuItemTemplate> menu_items() {
  return {popup("File", {command("Open", 100), separator, command("Save as", 101),
                         popup("Recent files", {command("One", 200)})}),
          command("Help", 300)};
}

TEST(TranslationMenus, ItemsTranslatedLevelByLevel) {
  dlg::ResourceModule module;
  module.add_menu({128, menu_items()});
  module.add_menu({129, {command("Other", 1)}});
  // Each popup has a section of its own, named after its parent's section and its text, with
  // hyphens for blanks: "RT_MENU_128_File_Recent-files". The entry for "0" must never be used,
  // although separators and popups have that id.
  TableTranslation translator({
      {"RT_MENU_128", {{"File", "Fichier"}, {"300", "Aide"}}},
      {"RT_MENU_128_File", {{"100", "Ouvrir"}, {"Recent files", "Recents"}, {"0", "bad"}}},
      {"RT_MENU_128_File_Recent-files", {{"200", "Un"}}},
  });
  translator.set_resource_module(&module);
  dlg::Menu menu(menu_items());
  // A popup gives -1 and is followed by its items, a separator gives 0 and a command its id: -1,
  // 100, 0, 101, -1, 200, 300.
  EXPECT_EQ(MenuSignature(menu), "-11000101-1200300");
  EXPECT_EQ(translator.FindMenuId(menu), 128);
  // The items under "File" are found in "RT_MENU_128_File" although the popup itself becomes
  // "Fichier", so the section names must come from the untranslated texts.
  translator.TranslateMenu(menu);
  EXPECT_EQ(menu.item_text(0), "Fichier");
  EXPECT_EQ(menu.item_text(1), "Aide");
  const dlg::Menu& file = *menu.submenu(0);
  EXPECT_EQ(file.item_text(0), "Ouvrir");
  EXPECT_EQ(file.item_text(1), "");  // separators left alone
  EXPECT_EQ(file.item_text(2), "Save as");
  EXPECT_EQ(file.item_text(3), "Recents");
  EXPECT_EQ(file.submenu(3)->item_text(0), "Un");
  // The first id whose menu has the same signature; none: nothing changes.
  module.add_menu({50, menu_items()});
  // The menu is still recognised after its texts have changed, since the signature holds ids only.
  // The smaller id 50 wins although its menu was added last.
  EXPECT_EQ(translator.FindMenuId(menu), 50);
  dlg::Menu unknown({command("Alone", 7)});
  EXPECT_EQ(translator.FindMenuId(unknown), 0);
  translator.TranslateMenu(unknown);
  EXPECT_EQ(unknown.item_text(0), "Alone");
}

// A window that counts its menu-bar redraws.
class MenuBarCount : public dlg::WindowObserver {
 public:
  void caption_changed(const dlg::Window&) override {}
  void control_changed(const dlg::Window&, const dlg::Control&) override {}
  void focus_changed(const dlg::Window&) override {}
  void menu_bar_redrawn(const dlg::Window&) override { ++redraws; }
  void icon_changed(const dlg::Window&) override {}
  int redraws = 0;
};

TEST(TranslatedDialog, CreationAndActivationTranslateTheFrameMenu) {
  dlg::ResourceModule module;
  module.add_menu({128, menu_items()});
  TableTranslation translator({{"RT_MENU_128", {{"300", "Aide"}, {"File", "Fichier"}}}});
  translator.set_resource_module(&module);
  dlg::FakePlatform platform("close");
  MTranslatedDialog<CFlatmakerDlg> dialog(platform, &translator);
  // The script closes the dialog at once; the messages below are then handed to it directly,
  // without a script.
  dialog.DoModal();
  dlg::Window frame, other_frame, child;
  MenuBarCount bar, other_bar;
  frame.set_observer(&bar);
  other_frame.set_observer(&other_bar);
  // Both frames get the items of menu 128, so either one is recognised by its signature and finds
  // its texts in "RT_MENU_128".
  frame.set_menu(std::make_unique<dlg::Menu>(menu_items()));
  other_frame.set_menu(std::make_unique<dlg::Menu>(menu_items()));
  dlg::WindowMessage create(dlg::MessageKind::create);
  dialog.OnWndMsg(create);  // no frame yet: nothing to translate
  dialog.window()->set_parent_frame(&frame);
  // Creation translates the menu of the parent frame and then redraws the bar, which would
  // otherwise go on showing the old texts.
  dialog.OnWndMsg(create);
  EXPECT_EQ(frame.menu()->item_text(1), "Aide");
  EXPECT_EQ(frame.menu()->item_text(0), "Fichier");
  EXPECT_EQ(bar.redraws, 1);
  child.set_parent_frame(&other_frame);
  dlg::WindowMessage activate(dlg::MessageKind::child_activate);
  // On activation the menu to translate is that of the activated child's frame, not that of the
  // dialog's own parent. The first frame's count therefore stays at 1.
  activate.activated = &child;
  dialog.OnWndMsg(activate);
  EXPECT_EQ(other_frame.menu()->item_text(1), "Aide");
  EXPECT_EQ(other_bar.redraws, 1);
  EXPECT_EQ(bar.redraws, 1);
}

TEST(TranslationWindows, WindowWithoutTemplateUsesItsOwnId) {
  dlg::ResourceModule module;  // no dialog templates: FindDialogId gives 0
  TableTranslation translator({
      {"RT_WINDOW_", {{"title", "Never"}, {"5", "five"}}},
      {"RT_DIALOG_77", {{"title", "Child"}, {"5", "cinq"}}},
  });
  translator.set_dialog_module(&module);
  dlg::Window window;
  window.set_caption("Caption");
  dlg::Control five;
  five.id = 5;
  five.text = "5";
  window.add_control(five);
  // The window matches no template and has no id yet, so the section is "RT_WINDOW_" with nothing
  // after it, and only the controls are translated.
  translator.TranslateWindow(window, 0);
  EXPECT_EQ(window.caption(), "Caption");  // a window of RT_WINDOW_ keeps its caption
  EXPECT_EQ(window.control(5)->text, "five");
  window.set_id(77);
  // The control now reads "five", and "cinq" is still found under the key 5: the lookup goes by
  // the control's id, not by its present text. With an id of its own the window uses a dialog
  // section, and its caption changes too.
  translator.TranslateWindow(window, 0);
  EXPECT_EQ(window.caption(), "Child");
  EXPECT_EQ(window.control(5)->text, "cinq");
}

TEST(TranslationStrings, StringTableWalkAndLookups) {
  // The tables outlive a single translator, so texts left by earlier code in this process would
  // spoil the sizes checked below.
  reset_string_tables();
  dlg::ResourceModule module;
  module.add_string(1, "Open file\\nOpen");
  module.add_string(2, "Save\nSave it");
  module.add_string(17, "Whole");
  TableTranslation without({});
  without.set_resource_module(&module);
  without.TranslateStringTable();
  EXPECT_TRUE(string_tables().resource_texts.empty());  // no RT_STRING: the walk stops at once
  EXPECT_EQ(without.GetString(1), "Open file\\nOpen");
  // The section accepts both kinds of key: GetString looks up the id, TranslateString the text
  // itself.
  TableTranslation translator({{"RT_STRING", {{"1", "Ouvrir\\nO"}, {"Whole", "Entier"}}}});
  translator.set_resource_module(&module);
  EXPECT_EQ(translator.GetString(1), "Ouvrir\\nO");
  EXPECT_EQ(translator.GetString(2), "Save\nSave it");
  // An id without a string gives an empty text, whereas an unknown text given to TranslateString
  // comes back unchanged.
  EXPECT_EQ(translator.GetString(3), "");
  EXPECT_EQ(translator.TranslateString("Whole"), "Entier");
  EXPECT_EQ(translator.TranslateString("Part"), "Part");
  translator.TranslateStringTable();
  const StringTables& tables = string_tables();
  // Ids 1 and 2 lie in the block 0 to 15 and id 17 in the block 16 to 31, so 32 ids with two texts
  // each make 64 entries.
  ASSERT_EQ(tables.resource_texts.size(), 64u);  // two blocks of 16 ids, two texts each
  ASSERT_EQ(tables.translated_texts.size(), 64u);
  // The tooltip of an id is at twice the id and its status text just after: id 1 has the places 2
  // and 3, id 17 begins at 34. Ids without a string keep empty places, or this rule would break.
  EXPECT_EQ(tables.resource_texts[2], "Open");
  EXPECT_EQ(tables.resource_texts[3], "Open file");
  EXPECT_EQ(tables.translated_texts[2], "O");
  EXPECT_EQ(tables.translated_texts[3], "Ouvrir");
  EXPECT_EQ(tables.translated_texts[4], "Save it");  // untranslated: the resource's
  EXPECT_EQ(tables.resource_texts[34], "Whole");
  EXPECT_EQ(tables.resource_texts[0], "");
}

// A main window that records the status texts it is sent.
class StatusWindow : public dlg::Dialog {
 public:
  StatusWindow(dlg::Platform& platform, const dlg::ResourceModule& module)
      : Dialog(platform, module, IDD_TYPE_DIALOG) {}
  // The message is recorded and then passed to the base class, so the usual handling still takes
  // place and reaches the platform's transcript.
  void OnWndMsg(dlg::WindowMessage& message) override {
    if (message.kind == dlg::MessageKind::set_status_text) statuses.push_back(message.text);
    if (message.kind == dlg::MessageKind::pop_status_text)
      statuses.push_back("pop " + std::to_string(message.id));
    Dialog::OnWndMsg(message);
  }
  std::vector<std::string> statuses;
};

TEST(TranslatedDialog, TooltipsTellTheStatusLineAndTheirTimerPutsItBack) {
  dlg::ResourceModule module;
  // The string of a control has the control's own id as its number, with the status text first and
  // the tooltip after the separator.
  module.add_string(IDC_CREATE, "Writes the file\\nCreate the file");
  module.add_string(IDC_OUTPUT_FILE, std::string(100, 'x'));
  TableTranslation translator({});
  translator.set_resource_module(&module);
  // At the first tick the cursor is still over the button and nothing happens; at the second it is
  // over no tool, so the timer is killed and the status line put back. The last two tooltips
  // follow each other without a tick between them.
  dlg::FakePlatform platform(
      "tooltip 1003\ncursor 80 135\ntick 57345\ncursor 0 0\ntick 57345\ntooltip 1004\n"
      "tooltip 1001\nclose");
  dlg::Application application("flatmaker", platform);
  // The status texts go to the application's main window and not to the dialog with the tools,
  // which is why the transcript shows them under 129 while dialog 102 is running.
  StatusWindow main_window(platform, program_resources());
  application.set_main_window(&main_window);
  MTranslatedDialog<CFlatmakerDlg> dialog(platform, &translator);
  dialog.DoModal();
  // The long string has no separator, so it serves as both texts: the status line takes all 100
  // characters, the tooltip the first 79. A tooltip that comes while the timer runs kills it and
  // sets it anew, so the 200 start again.
  EXPECT_EQ(platform.transcript(),
            (std::vector<std::string>{
                "open 102 \"Planar Face Builder\"",
                "status 129 \"Writes the file\"",  // the main window's status line
                "timer 57345 set 200",
                "tooltip 1003 -> \"Create the file\"",
                "timer 57345 killed",  // over no tool any more
                "status 129 \"\"",
                "status 129 \"" + std::string(100, 'x') + "\"",
                "timer 57345 set 200",
                "tooltip 1004 -> \"" + std::string(79, 'x') + "\"",  // cut to its field
                "status 129 \"\"",
                "timer 57345 killed",
                "timer 57345 set 200",
                "tooltip 1001 -> \"\"",  // a control without string: empty texts
                "end 102 2",
            }));
  // Any other timer puts the status text back too.
  dlg::WindowMessage other(dlg::MessageKind::timer);
  other.id = 5;
  dialog.OnWndMsg(other);
  // The last entry comes from timer 5 and still names 57345: the text to take back is known by the
  // tooltip timer's id, whichever timer has fired.
  EXPECT_EQ(main_window.statuses,
            (std::vector<std::string>{"Writes the file", "pop 57345", std::string(100, 'x'), "",
                                      "pop 57345"}));
  dlg::ToolTipRequest nameless;
  // A request that names no tool is left unanswered.
  EXPECT_FALSE(dialog.OnToolTipNeedText(nameless));
}

}  // namespace
