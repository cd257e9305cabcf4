// The part database of the zone: basepart.bas (record 1 the header, record 2
// the part parameter block, records 3 to 9 zero, one record of twelve reals
// per entity from record 10 on), the four satellite point files of the
// entities' geometry (basevisu.bas, baseusib.bas, baseusis.bas,
// baseface.bas) and basedim.bas, the box of each entity.
//
// Every file is opened on first use in the access mode then in force (1 read,
// the initial mode; 2 create; 3 update). Statuses: 0 success, 1 a file absent
// in read mode or a record number beyond the last record, otherwise the
// record layer's negative code.
#pragma once

#include <array>
#include <string>

namespace zmt::data {

using PartWords = std::array<float, 12>;  // w1 .. w12 of a basepart.bas record
using PartBox = std::array<float, 6>;     // xmin, xmax, ymin, ymax, zmin, zmax

inline constexpr int part_first_entity = 10;
inline constexpr float data_end_mark = 99998.0f;  // ends a run of satellite records

// Satellite file types; each is also the entity word that points into it.
inline constexpr int sat_visu = 8;
inline constexpr int sat_usib = 9;
inline constexpr int sat_usis = 10;
inline constexpr int sat_face = 11;
inline constexpr int sat_dim = 12;

// Integer words: rounded half away from zero, or truncated; values outside
// the 32-bit range saturate and a NaN gives 0.
int word_round(float value);
int word_trunc(float value);

// ---- Database and records ----
void basmode(int mode);
int basaccessmode();
void basopen(int& status);
// Appends an entity record of type 1 or 2 (switching to update mode when the
// database is not open); record receives its number.
void basnew(int type, int& record, int& status);
// A record beyond the last record, or outside the records the file holds,
// gives status 1 without a read.
void basread(int record, PartWords& words, int& status);
// The status also reports a write the record layer refuses at once (-13 for
// a database opened for reading).
void baswrite(int record, const PartWords& words, int& status);
// Word k (1 to 12) rounded and as a real; k = 10 gives the split integer of
// w10 and w12 (the real is then 0). A k outside 1 to 12 gives status 1.
void basgetw(int record, int k, int& value, float& real, int& status);
void basputw(int record, int k, float real, int& status);

void basgetstate(int record, int& value, int& status);
void basputstate(int record, int value, int& status);
void basgetw4(int record, int& value, int& status);
void basputw4(int record, int value, int& status);
void basgetgroup(int record, int& value, int& status);
void basputgroup(int record, int value, int& status);
void basgetkind(int record, int& value, int& status);
void basputkind(int record, int value, int& status);
void basgetz(int record, float& value, int& status);
void basputz(int record, float value, int& status);
void basgetvisu(int record, int& value, int& status);
void basgetusib(int record, int& value, int& status);
void basgetusis(int record, int& value, int& status);
void basgetface(int record, int& value, int& status);
// Sets w10 and w12, the two reals of a split integer.
void basputusis(int record, float a, float b, int& status);

// Word k of the header record (k = 10: the split integer of w10 and w12).
void basheadw(int k, int& value, int& status);

void basclose();
void basecloseall();
// The records basepart.bas holds (0 while it is not open), whatever its
// header claims: the bound of every walk over the entities.
int basfilerecords();

// The whole database read once in read mode, every file closed again after:
// "" when it is absent or sound, else the file, the record and what is
// wrong with it (a file that is there but does not open, a record that
// cannot be read or holds a value that is not a finite number, a count or
// an entity's run beyond the end of its file).
std::string part_database_fault();

// ---- Satellites (types 8 visu, 9 usib, 10 usis, 11 face, 12 dim) ----
void satopen(int type, int& status);
// Appends a point; nothing happens while the file is not open.
void satadd(int type, float x, float y, float z);
// Appends a data end record and points the entity's word of the type at the
// record after it.
void satend(int record, int type, int& status);
// Stores the file's last record number in the header record.
void satsync(int type);
// Reads one point. A record outside the file gives status 1 without a read,
// so that a walk past the end does not spoil the later reads of the file.
void satread(int type, int record, float& x, float& y, float& z, int& status);
void satcount(int type, int& value);
// Adds 1 to the last record number and hands it out.
void satnext(int type, int& value);
void satunit(int type, int& value);
void satclose(int type, int& status);

inline void visuopen(int& status) { satopen(sat_visu, status); }
inline void usibopen(int& status) { satopen(sat_usib, status); }
inline void usisopen(int& status) { satopen(sat_usis, status); }
inline void faceopen(int& status) { satopen(sat_face, status); }
inline void dimopen(int& status) { satopen(sat_dim, status); }
inline void visuadd(float x, float y, float z) { satadd(sat_visu, x, y, z); }
inline void usibadd(float x, float y, float z) { satadd(sat_usib, x, y, z); }
inline void usisadd(float x, float y, float z) { satadd(sat_usis, x, y, z); }
inline void faceadd(float x, float y, float z) { satadd(sat_face, x, y, z); }
inline void visuend(int record, int& status) { satend(record, sat_visu, status); }
inline void usibend(int record, int& status) { satend(record, sat_usib, status); }
inline void usisend(int record, int& status) { satend(record, sat_usis, status); }
inline void faceend(int record, int& status) { satend(record, sat_face, status); }
inline void visusync() { satsync(sat_visu); }
inline void usibsync() { satsync(sat_usib); }
inline void usissync() { satsync(sat_usis); }
inline void facesync() { satsync(sat_face); }
inline void visuread(int r, float& x, float& y, float& z, int& s) {
  satread(sat_visu, r, x, y, z, s);
}
inline void usibread(int r, float& x, float& y, float& z, int& s) {
  satread(sat_usib, r, x, y, z, s);
}
inline void usisread(int r, float& x, float& y, float& z, int& s) {
  satread(sat_usis, r, x, y, z, s);
}
inline void faceread(int r, float& x, float& y, float& z, int& s) {
  satread(sat_face, r, x, y, z, s);
}
inline void visuclose(int& status) { satclose(sat_visu, status); }
inline void usibclose(int& status) { satclose(sat_usib, status); }
inline void usisclose(int& status) { satclose(sat_usis, status); }
inline void faceclose(int& status) { satclose(sat_face, status); }
inline void dimclose(int& status) { satclose(sat_dim, status); }

// The box of an entity, kept in basedim.bas under the entity's record number;
// a record outside the file gives status 1 without a read.
void dimread(int record, PartBox& box, int& status);
// A box whose xmin is above 90000 or below -90000 first sets the entity's
// state to 2 (no valid box).
void dimwrite(int record, const PartBox& box, int& status);

// ---- Groups (group = w5 div 1000) ----
void groupsetz(int group, float value);
void groupstate(int group, int state);
inline void groupoff(int group) { groupstate(group, 3); }
inline void groupon(int group) { groupstate(group, 1); }

// ---- Split integers: n of 5,000,000 or more as a = -(n div 1000), b = n mod 1000 ----
void intsplit(int n, float& a, float& b);
void intjoin(float a, float b, int& n);

// ---- Part parameter block (zone entry 32 and record 2) ----
// Values 1 to 4 of the block, checked against record 2 of the database.
void readpartpar(int& first, int& second, int& third, int& fourth);
// Stores entry 32 ("(5i10)" with the four values and 100) and record 2.
// Returns 0 when entry 32 holds the new text, else the zone layer's code.
int writepartpar(int first, int second, int third, int fourth);

// Closes every file and forgets the state: mode 1, nothing open (tests).
void reset_part_database();

}  // namespace zmt::data
