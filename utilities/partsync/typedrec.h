// Typed text entries of the zone information: zone entries of kind SU whose
// text holds a type, a name, a real, an integer and a free text.
#pragma once

#include <string>

namespace zmt::util {

// Formats the five values with "(I2,' ',A,' ',F7.3,' ',I2,' ',A)" into 200
// characters (the name cut to 100, the text without trailing blanks),
// collapses every run of blanks to one and stores the result as entry number
// `entry` of kind SU; when that store fails the entry is deleted and the text
// stored as a new entry, `entry` keeping its value. Returns the status of the
// formatting (0 when it fitted).
int write_typed_record(int type, int& entry, const std::string& name, float real, int integer,
                       const std::string& text);
inline int write_typed_record1(int& e, const std::string& n, float r, int i, const std::string& t) {
  return write_typed_record(1, e, n, r, i, t);
}
inline int write_typed_record2(int& e, const std::string& n, float r, int i, const std::string& t) {
  return write_typed_record(2, e, n, r, i, t);
}
inline int write_typed_record3(int& e, const std::string& n, float r, int i, const std::string& t) {
  return write_typed_record(3, e, n, r, i, t);
}
inline int write_typed_record4(int& e, const std::string& n, float r, int i, const std::string& t) {
  return write_typed_record(4, e, n, r, i, t);
}

struct TypedRecord {
  int type = 0;
  std::string name;
  float real = 0;
  int integer = 0;
  std::string text;  // words 5 onward joined by two blanks
};

// The next SU entry after the cursor of at least four words whose type is
// `type` (0: any); the cursor receives its record number. Returns 0, or -1
// with the cursor at 0 when no entry matches.
int read_typed_record(int type, int& cursor, TypedRecord& record);
inline int read_typed_record_any(int& c, TypedRecord& r) { return read_typed_record(0, c, r); }
inline int read_typed_record1(int& c, TypedRecord& r) { return read_typed_record(1, c, r); }
inline int read_typed_record2(int& c, TypedRecord& r) { return read_typed_record(2, c, r); }
inline int read_typed_record3(int& c, TypedRecord& r) { return read_typed_record(3, c, r); }
inline int read_typed_record4(int& c, TypedRecord& r) { return read_typed_record(4, c, r); }

}  // namespace zmt::util
