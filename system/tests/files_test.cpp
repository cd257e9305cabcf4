// File services: wildcards, directory lists, existence tests, directory
// creation, deletion, the search along path variables and tool file names.
#include "system/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "system/hooks.h"
#include "system/tests/system_kit.h"

namespace zmt::sys {
namespace {

// Runs the file services against a scratch directory. Before each test the fixture fills d with
// Alpha.res, beta.RES and gamma.txt, whose mixed case separates case-blind matching from exact
// lookup. Tests put directories into environment variables and pass names such as $X/f or ?TXT/f,
// so expansion, search and status are checked together. By-reference calls report through a
// trailing int, where 0 is success and a negative value tells the kind of failure. The tool name
// tests at the end mostly check pure text and number conversions.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::make_dirs(dir());
    for (const char* name : {"Alpha.res", "beta.RES", "gamma.txt"})
      testkit::write_file(dir() + "/" + name, "x");
  }
  std::string dir() const { return kit_.path("d"); }
  testing_kit::EnvironmentKit kit_;
};

// Builds the blank-filled field that a by-reference call should leave. resize would also cut a
// text longer than length, so length must be at least the text's size.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// Drains the list until dir_list_next returns null. A set is used because a directory has no fixed
// order; it would also hide a name delivered twice.
std::set<std::string> names_of(NameListHandle list) {
  std::set<std::string> names;
  while (const std::string* name = dir_list_next(list.get())) names.insert(*name);
  return names;
}

TEST(Wildcards, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool exact;
    int expected;
  };
  // With exact false, case is ignored. A star may take nothing, while ? needs one character, so
  // "a?c" refuses "ac". For "*b" against "bab" the star has to stretch over "ba": a matcher that
  // settles on the first b is left with "ab" and wrongly fails.
  const Case cases[] = {
      {"*.res", "ABC.RES", false, 1},
      {"*.res", "ABC.RES", true, 0},
      {"a?c", "abc", false, 1},
      {"a?c", "ac", false, 0},
      {"*", "", false, 1},
      {"a*b*c", "axxbyyc", true, 1},
      {"*b", "bab", true, 1},
      {"*a", "bac", true, 0},
      {"", "", true, 1},
      {"", "a", true, 0},
      {"a**", "a", true, 1},
      {"?", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(wildcard_match(c.pattern, c.name, c.exact), c.expected);
  }
}

TEST_F(FilesTest, DirectoryListsMatchWithoutCase) {
  EXPECT_EQ(names_of(dir_list(dir() + "/*.res")),
            (std::set<std::string>{dir() + "/Alpha.res", dir() + "/beta.RES"}));
  // Leading blanks and the doubled slash do not show up in the names returned, which carry the
  // cleaned directory as prefix.
  EXPECT_EQ(names_of(dir_list("  " + dir() + "//G*")),
            (std::set<std::string>{dir() + "/gamma.txt"}));
  // The temporary handle lives to the end of the full expression, so the pointer from get() stays
  // valid during the count.
  EXPECT_EQ(dir_list_count(dir_list(dir() + "/*").get()), 5);  // "." and ".." are entries too
  EXPECT_EQ(dir_list_count(dir_list(kit_.path("missing/*")).get()), 0);
  EXPECT_EQ(dir_list_count(dir_list("   ").get()), 0);
  // A null list counts as -1, which keeps it apart from a list that is merely empty, as for a
  // missing directory or a blank pattern.
  EXPECT_EQ(dir_list_count(nullptr), -1);
  std::filesystem::current_path(dir());
  // A pattern without a directory part is matched in the working directory, and its names come
  // back without any prefix.
  EXPECT_EQ(names_of(dir_list("*.TXT")), (std::set<std::string>{"gamma.txt"}));
}

TEST_F(FilesTest, ByReferenceListing) {
  ::setenv("X", dir().c_str(), 1);
  NameListHandle handle;
  int error = 1;
  wdir_open(handle, "$X/g*", error);
  ASSERT_EQ(error, 0);
  int count = 0;
  wdir_count(handle, count, error);
  EXPECT_EQ(count, 1);
  // The entry is the full path ending in /gamma.txt, far longer than 4 characters. The call blanks
  // the field and still moves past the entry, so the next call reports the end instead of offering
  // the same name again.
  std::string short_field(4, '?');
  wdir_next(handle, short_field, error);
  EXPECT_EQ(error, -32);  // skipped, too long for the field
  EXPECT_EQ(short_field, "    ");
  std::string field(10, '?');
  wdir_next(handle, field, error);
  EXPECT_EQ(error, -12);  // the end: list freed
  EXPECT_FALSE(handle);
  // Once the end has emptied the handle, counting yields 0 together with -12, and an explicit
  // close is answered with -12 too.
  wdir_count(handle, count, error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, -12);
  wdir_close(handle, error);
  EXPECT_EQ(error, -12);
}

TEST_F(FilesTest, ExistenceOfNamesAndPatterns) {
  EXPECT_EQ(file_exists(dir() + "/Alpha.res"), 1);
  EXPECT_EQ(file_exists(dir() + "/ALPHA.RES"), 0);  // one named file: exact case
  EXPECT_EQ(file_exists(dir() + "/ALPHA.*"), 1);    // a pattern: any case
  EXPECT_EQ(file_exists(dir() + "//Alpha.res"), 1);
  EXPECT_EQ(file_exists(dir() + "/none"), 0);
  ::setenv("X", dir().c_str(), 1);
  int error = 1;
  // Trailing blanks are not part of the name, so callers can pass a blank-filled field as it is.
  wfile_exists("$X/gamma.txt   ", error);
  EXPECT_EQ(error, 0);
  wfile_exists("$X/none", error);
  EXPECT_EQ(error, -21);
  // Whatever the call prints on stderr is captured and dropped. The check is on the status, -43,
  // which differs from the -21 of a missing file.
  testing::internal::CaptureStderr();
  wfile_exists("$U/gamma.txt", error);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, -43);
  // 128 characters give -32 and not -21, so an overlong name can be told from a missing one.
  wfile_exists(std::string(128, 'n'), error);
  EXPECT_EQ(error, -32);
}

TEST_F(FilesTest, DirectoriesAreMadeWithTheirParents) {
  EXPECT_EQ(is_directory(dir() + "//"), 1);
  EXPECT_EQ(is_directory(dir() + "/Alpha.res"), 0);
  EXPECT_EQ(make_path(dir()), 0);
  // The doubled slash and the backslash both act as one separator, so this path ends up as
  // new/a/b/c.
  const std::string deep = kit_.path("new") + "//a\\b/c";
  EXPECT_EQ(make_path(deep), 0);
  EXPECT_EQ(is_directory(kit_.path("new/a/b/c")), 1);
  // A regular file stands where a parent directory is needed, so the path cannot be made.
  EXPECT_EQ(make_path(dir() + "/Alpha.res/sub"), -1);
  EXPECT_EQ(make_directory(kit_.path("one")), 0);
  EXPECT_EQ(make_directory(kit_.path("one")), 0);  // exists afterwards
  // The raw call does not create missing parents, unlike make_path.
  EXPECT_EQ(make_directory_raw(kit_.path("no/such/parent")), -1);
  // Runs of either separator shrink to a single forward slash, and a trailing one is kept.
  EXPECT_EQ(normalise_separators("a//b\\\\c/"), "a/b/c/");
  std::filesystem::current_path(kit_.path("."));
  EXPECT_EQ(make_path("rel/x/y"), 0);  // relative paths get their first level too
  EXPECT_EQ(is_directory(kit_.path("rel/x/y")), 1);
}

TEST_F(FilesTest, DeletionByExpandableName) {
  ::setenv("X", dir().c_str(), 1);
  int error = 1;
  wfbdel("$X/gamma.txt", error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(testkit::file_exists(dir() + "/gamma.txt"));
  // The file went with the first call, so deleting it again reports -21, the status of a missing
  // file.
  wfbdel("$X/gamma.txt", error);
  EXPECT_EQ(error, -21);
  testkit::make_dirs(kit_.path("d2"));
  testkit::write_file(kit_.path("d2/f"), "x");
  ::setenv("TXTPATH", (dir() + "," + kit_.path("d2")).c_str(), 1);
  wfbdel("?TXT/f", error);  // a list: the file is searched first
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(testkit::file_exists(kit_.path("d2/f")));
  // An unclosed brace is reported as -31, apart from the statuses for missing files.
  wfbdel("${X", error);
  EXPECT_EQ(error, -31);
}

TEST_F(FilesTest, SearchAlongAPathVariable) {
  const std::string d1 = kit_.path("d1"), d2 = kit_.path("d2");
  testkit::make_dirs(d1);
  testkit::make_dirs(d2);
  ::setenv("TXTPATH", (d1 + "/;" + d2).c_str(), 1);
  std::string result(200, '?');
  int error = 1;
  // Even when nothing is found the result is filled: d1 is listed with a trailing slash, yet the
  // candidate has a single one. Here the directories are separated by a semicolon, in the deletion
  // test by a comma.
  wfind_file("?TXT/texte.x", result, error);
  EXPECT_EQ(error, -21);
  EXPECT_EQ(result, padded(d1 + "/texte.x", 200));  // the first directory's candidate
  testkit::write_file(d2 + "/texte.x", "x");
  // Verbose mode is process-wide state, so it is switched on just for this call and off again
  // below, before it can add output to later checks.
  set_verbose(true);
  testing::internal::CaptureStdout();
  wfind_file("?TXT/texte.x   ", result, error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  - TXT = '" + d1 + "/;" + d2 +
                                                        "' from environment 'TXTPATH'\n"
                                                        "SEARCHING for 'texte.x' in '" +
                                                        d1 + "/;" + d2 +
                                                        "'\n"
                                                        "  -'" +
                                                        d1 +
                                                        "/texte.x' -> Not found\n"
                                                        "  -'" +
                                                        d2 + "/texte.x' -> Exists\n");
  set_verbose(false);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, padded(d2 + "/texte.x", 200));
  // find_file replaces the name in place and adds no blank fill, unlike wfind_file, which fills
  // the whole result field.
  std::string name = "?TXT/texte.x";
  EXPECT_EQ(find_file(name, 200), 0);
  EXPECT_EQ(name, d2 + "/texte.x");
  std::string small(10, ' ');
  wfind_file("?TXT/texte.x", small, error);
  EXPECT_EQ(error, -32);
}

TEST_F(FilesTest, SearchWithoutAPathVariable) {
  ::setenv("X", dir().c_str(), 1);
  std::string name = "?CFG";
  EXPECT_EQ(find_file(name, 100), -44);
  name = "$X//gamma.txt";
  EXPECT_EQ(find_file(name, 100), 0);
  EXPECT_EQ(name, dir() + "/gamma.txt");
  name = "$X/none";
  EXPECT_EQ(find_file(name, 100), -21);
  // 382 characters would fit the 400 passed here and are refused all the same, so the refusal does
  // not come from the caller's limit.
  name = std::string(382, 'n');
  EXPECT_EQ(find_file(name, 400), -42);
  std::string result(200, ' ');
  int error = 1;
  wfind_file("$X/Alpha.res", result, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(result, padded(dir() + "/Alpha.res", 200));
  wfind_file(std::string(384, 'n'), result, error);
  EXPECT_EQ(error, -42);
  std::string list(385, 'l');
  find_in_dirs(list, result, error);
  EXPECT_EQ(error, -42);
}

TEST(ToolNames, NumberTexts) {
  struct Case {
    int n;
    const char* text;
  };
  // From 10000 on, the number splits into n % 10000 and n / 10000, joined by a dot: 123456 gives
  // 3456 and 12, hence "3456.12". 10000 gives "0.1", while plain 0 gives an empty text and so the
  // bare name "outil".
  for (const Case& c : {Case{0, ""}, Case{12, "12"}, Case{9999, "9999"}, Case{10000, "0.1"},
                        Case{10012, "12.1"}, Case{123456, "3456.12"}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(tool_number_text(c.n), c.text);
  }
  EXPECT_EQ(tool_file_name(12, ".res"), "outil12.res");
  EXPECT_EQ(tool_file_name(0, ""), "outil");
}

TEST(ToolNames, NumbersReadBack) {
  struct Case {
    const char* name;
    int n;
  };
  // The reverse of the split: "15.2.res" is 15 + 2 * 10000 = 20015. Just the last path component
  // counts, after either kind of slash, so the directory outil3 is ignored. A bare number such as
  // 15.res is accepted without a directory but yields 0 with one.
  for (const Case& c :
       {Case{"/z/outil12.1.res", 10012}, Case{"outil7.niv", 7}, Case{"c:\\z\\OUToutil3.inf", 3},
        Case{"15.res", 15}, Case{"/a/outil3/x12.res", 0}, Case{"", 0}, Case{"/o/outil.res", 0},
        Case{"outil0.2", 20000}, Case{"/z/15.res", 0}, Case{"15.2.res", 20015}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tool_number_of(c.name), c.n);
  }
}

TEST_F(FilesTest, ToolFilesInTheZoneAndInTmp) {
  ::setenv("ZMTZONE", dir().c_str(), 1);
  ::setenv("ZMTTMPDIR", kit_.path("t").c_str(), 1);
  // Tool 0 is placed in the directory named by ZMTTMPDIR, the numbered tools in the one named by
  // ZMTZONE.
  EXPECT_EQ(tool_file_path(12, ".res"), dir() + "/outil12.res");
  EXPECT_EQ(tool_file_path(0, ".par"), kit_.path("t") + "/outil.par");
  struct Case {
    int n;
    const char* extension;
    std::string expected;
  };
  for (const Case& c :
       {Case{0, ".par", kit_.path("t") + "/outil.par"}, Case{12, ".res", dir() + "/outil12.res"},
        Case{10012, ".res  ", dir() + "/outil12.1.res"}}) {
    SCOPED_TRACE(c.n);
    std::string field(300, '?');
    // The blanks after the extension are dropped before the name is built, and the field is then
    // blank-filled to its full 300 characters.
    toolfname(c.n, field, c.extension);
    EXPECT_EQ(field, padded(c.expected, 300));
  }
}

}  // namespace
}  // namespace zmt::sys
