// Typed text entries of kind SU: the stored text and its reading back.
#include "utilities/partsync/typedrec.h"

#include <gtest/gtest.h>

#include "partdata/tests/partdb_kit.h"

namespace zmt::util {
namespace {

using data::testing_kit::ZoneKit;

TEST(TypedRecord, StoredWithBlanksCollapsedAndReadByType) {
  ZoneKit zone;
  zone.zone_entries({"SU=1 too short", "SU= 3 OTHER 2.000 1 x"});
  int entry = 0;
  // Entry number 0 asks for a new entry; two SU entries are there already, so it becomes the
  // third.
  EXPECT_EQ(write_typed_record(2, entry, "NAME", 1.5f, 7, "some  text   "), 0);
  EXPECT_NE(zone.zone_dump().find("3 [ ] SU L=100 prev=100  2 NAME 1.500 7 some text \n"),
            std::string::npos)
      << zone.zone_dump();

  struct Case {
    int type;
    int result, cursor, found;
  };
  // Type 2 is found at entry 3. Type 0 accepts any type, but entry 1 is too short to count, so it
  // stops at entry 2, whose type is 3. Type 4 is nowhere: -1, with cursor and type left at 0.
  for (Case c : {Case{2, 0, 3, 2}, Case{0, 0, 2, 3}, Case{4, -1, 0, 0}}) {
    TypedRecord record;
    int cursor = 0;
    EXPECT_EQ(read_typed_record(c.type, cursor, record), c.result) << c.type;
    EXPECT_EQ(cursor, c.cursor) << c.type;
    EXPECT_EQ(record.type, c.found) << c.type;
  }
  TypedRecord record;
  int cursor = 0;
  read_typed_record2(cursor, record);
  EXPECT_EQ(record.name, "NAME");
  EXPECT_EQ(record.real, 1.5f);
  EXPECT_EQ(record.integer, 7);
  EXPECT_EQ(record.text, "some  text");
}

TEST(TypedRecord, FailedRewriteStoresANewEntryAndKeepsTheNumber) {
  ZoneKit zone;
  zone.zone_entries({"SU=short"});
  // The 90 character name needs a longer entry than the one being rewritten, so entry 1 is marked
  // X and the record goes to entry 2, while the caller's number stays 1.
  int entry = 1;
  write_typed_record(1, entry, std::string(90, 'n'), 0.0f, 0, "t");
  EXPECT_EQ(entry, 1);
  std::string dump = zone.zone_dump();
  EXPECT_NE(dump.find("1 [X] SU"), std::string::npos) << dump;
  EXPECT_NE(dump.find("2 [ ] SU L=180"), std::string::npos) << dump;
}

}  // namespace
}  // namespace zmt::util
