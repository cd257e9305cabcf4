// The start of the application: where the translation file is looked for,
// by ZMTLANG (process environment, then the environment configuration) and
// ZMTHOME (process environment alone).
#include <gtest/gtest.h>

#include "flatmaker/tests/flatmaker_kit.h"
#include "platform/fs.h"

namespace {

using namespace zmt::flat;
using namespace zmt::flat::test_support;
namespace testkit = zmt::testkit;

// Starts the application under different settings of language and home and checks which
// translation file it looked for. An empty language, or one found nowhere, becomes "ang"; without
// a home the file is sought in the start directory and not in a "texte" folder. The environment
// belongs to the process, so every case sets it up again before the application is built, and the
// application must be built after those changes.
TEST(Startup, LanguageAndFolderOfTheTranslationFile) {
  const std::string start = zmt::platform::current_directory();
  struct Case {
    const char* what;
    const char* language;  // null: unset
    bool home_set;
    const char* configured;  // ZMTLANG in the configuration, null: none
    std::string file;        // relative to the home, or to the start when it begins with '.'
  } cases[] = {
      {"both set", "fra", true, nullptr, "/texte/FLATMAKER.fra"},
      {"empty language", "", true, nullptr, "/texte/FLATMAKER.ang"},
      {"language from the configuration", nullptr, true, "ita", "/texte/FLATMAKER.ita"},
      {"language nowhere", nullptr, true, nullptr, "/texte/FLATMAKER.ang"},
      {"configuration's empty language", nullptr, true, "", "/texte/FLATMAKER.ang"},
      {"no home: the start directory", "", false, nullptr, "./FLATMAKER.ang"},
  };
  for (const Case& c : cases) {
    // What was set up for the previous case must not reach this one. The kit made next sets
    // ZMTLANG to "ang", which the case then replaces or removes.
    zmt::sys::reset_environment();
    FlatmakerKit kit;
    // The case's own name is the window title in the file, so a dump with that title proves that
    // this very file was read.
    kit.write_translation("[RT_DIALOG_102]\ntitle = " + std::string(c.what) + "\n",
                          c.language && *c.language       ? c.language
                          : c.configured && *c.configured ? c.configured
                                                          : "ang");
    if (c.configured)
      testkit::write_file(kit.home() + "/config/environ.cfg",
                          std::string("[var]\nZMTLANG = ") + c.configured +
                              "\n[path]\nENV = " + kit.home() + "/config\n");
    if (c.language)
      ::setenv("ZMTLANG", c.language, 1);
    else
      ::unsetenv("ZMTLANG");
    const std::string home = kit.home();
    if (!c.home_set) ::unsetenv("ZMTHOME");
    kit.platform.add_script("dump\nclose");
    CFlatmakerApp app(kit.platform, "flatmaker");
    app.Run();
    // For "./FLATMAKER.ang" the dot is dropped and the rest is added to the start directory.
    const std::string expected = c.file[0] == '.' ? start + c.file.substr(1) : home + c.file;
    EXPECT_EQ(app.translator().source_name(), expected) << c.what;
    EXPECT_EQ(app.start_directory(), start) << c.what;
    if (c.home_set) {
      // Entry 0 tells the opening with the resource's title; entry 1 is the first line of the
      // dump, after the translation.
      EXPECT_EQ(kit.platform.transcript()[1].find("window \"" + std::string(c.what) + "\""), 0u)
          << c.what;
    }
  }
}

TEST(Startup, EmptyHomeIsNoHome) {
  FlatmakerKit kit;
  ::setenv("ZMTHOME", "", 1);
  CFlatmakerApp app(kit.platform, "flatmaker");
  app.Run();
  // Taken as a real home, the empty value would give "/texte/FLATMAKER.ang" at the root.
  EXPECT_EQ(app.translator().source_name(), zmt::platform::current_directory() + "/FLATMAKER.ang");
  EXPECT_EQ(app.module_name(), "flatmaker");
}

TEST(Startup, NeitherLanguageNorHomeEndsTheProgram) {
  FlatmakerKit kit;
  ::unsetenv("ZMTLANG");
  ::unsetenv("ZMTHOME");
  // The run happens in a child process, so its exit does not end the tests. An unset language is
  // fatal here, while the table above shows that an empty one still starts without a home.
  EXPECT_EXIT(kit.run("close"), testing::ExitedWithCode(255), "");
}

TEST(Startup, ApplicationEndsWithStatusZero) {
  FlatmakerKit kit;
  EXPECT_EQ(kit.run("close"), 0);
  // The dialog 102 ends with 2, the id of its "Fermer" button.
  EXPECT_EQ(kit.platform.transcript().back(), "end 102 2");
}

}  // namespace
