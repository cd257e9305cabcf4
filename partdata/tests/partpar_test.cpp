// The part parameter block: zone entry 32 checked against record 2 of the
// part database, and its store back into both.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "partdata/partbase.h"
#include "partdata/tests/partdb_kit.h"

namespace zmt::data {
namespace {

using testing_kit::direct_record;
using testing_kit::ZoneKit;

// Five right-aligned fields of ten characters and thirty blanks, 80 in all. The fifth field, 100,
// is not an argument of writepartpar but is added by it.
const std::string stored_block =
    "         1         2         3         4       100" + std::string(30, ' ');

struct ReadCase {
  const char* name;
  const char* entry;   // text of entry 32, or null for none
  const char* record;  // record 2 as "[v1, v2, v3, v4]", or null for no database
  std::array<int, 4> expected;
};

TEST(PartParameters, ReadChecksTheZoneAgainstTheDatabase) {
  // Where zone and database disagree, the first two values become 100000 and the last two 0. A
  // value the entry lacks is compared as its default: "1 2 3" has the fourth value 3000, which
  // against a record holding 0 gives 0. Without an entry, a first word other than 0 in record 2
  // marks the block as in use.
  const ReadCase cases[] = {
      {"three values, no database", "1 2 3", nullptr, {0, 0, 200, 3000}},
      {"three values, same database", "1 2 3", "[1, 2, 3, 3000]", {1, 2, 3, 3000}},
      {"second value differs", "1 2 3", "[1, 5, 3, 0]", {1, 100000, 3, 0}},
      {"five values, third differs", "1 2 3 4 100", "[1, 2, 5, 4]", {1, 2, 0, 4}},
      {"first and fourth differ", "9 2 3 4 100", "[1, 2, 3, 5]", {100000, 2, 3, 0}},
      {"no number at all", "none", "[0, 0, 200, 3000]", {0, 0, 200, 3000}},
      {"no entry, no database", nullptr, nullptr, {0, 0, 200, 3000}},
      {"no entry, database in use", nullptr, "[7, 8, 9, 10]", {11, 12, 0, 0}},
      {"no entry, empty block", nullptr, "[0, 8, 9, 10]", {0, 0, 200, 3000}},
  };
  for (const ReadCase& c : cases) {
    reset_part_database();
    ZoneKit zone;
    if (c.entry != nullptr) zone.zone_entries({std::string("32=") + c.entry});
    if (c.record != nullptr) zone.database(std::string(R"({"block": )") + c.record + "}");
    // Distinct start values reveal which arguments readpartpar leaves alone: with no entry and a
    // block in use, 11 and 12 stay and the other two become 0.
    std::array<int, 4> got{11, 12, 13, 14};
    readpartpar(got[0], got[1], got[2], got[3]);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Without a database the zone entry is still stored and the call returns 0; it must not create
// basepart.bas.
TEST(PartParameters, WriteStoresFiveFieldsOfTenAndBlanks) {
  ZoneKit zone;
  EXPECT_EQ(writepartpar(1, 2, 3, 4), 0);
  EXPECT_EQ(zone.zone_dump(), "records 1 last 160\n1 [ ] 32 L=180 prev=0 " + stored_block + "\n");
  EXPECT_FALSE(testkit::file_exists(zone.file("basepart.bas")));
}

// The old entry has no room for 80 characters, so it is marked [X] and the new text is appended as
// record 3.
TEST(PartParameters, WriteReplacesAnEntryTooShortForTheText) {
  ZoneKit zone;
  zone.zone_entries({"EC=1", "32=1 2 3"});
  EXPECT_EQ(writepartpar(1, 2, 3, 4), 0);
  std::string dump = zone.zone_dump();
  EXPECT_NE(dump.find("2 [X] 32"), std::string::npos) << dump;
  EXPECT_NE(dump.find("3 [ ] 32 L=180 prev=100 " + stored_block), std::string::npos) << dump;
}

// In mode 1 record 2 keeps its 5; in mode 3 it takes the new 1. The fifth word was already 100
// before the call, so it is the same in both modes.
TEST(PartParameters, WriteReachesRecordTwoOnlyInUpdateMode) {
  for (int mode : {1, 3}) {
    reset_part_database();
    ZoneKit zone;
    zone.database(R"({"block": [5, 6, 7, 8]})");
    basmode(mode);
    writepartpar(1, 2, 3, 4);
    basecloseall();
    std::vector<float> block = direct_record(zone.file("basepart.bas"), 2, 12);
    EXPECT_EQ(block[0], mode == 1 ? 5.0f : 1.0f);
    EXPECT_EQ(block[4], 100.0f);
  }
}

}  // namespace
}  // namespace zmt::data
