// The zone information file zone.inf: short keyed entries of a whole job
// (entryfile.h), shared by every program of the job under the lock file
// zone.lck. Every entry call goes to the entry store in force (entrystore.h):
// the file, or the copy of the in-memory mode (zonemem.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "system/entrystore.h"

namespace zmt::sys {

// ---- Zone directory (shared with the tool journals) ----
void zone_set_directory(const std::string& directory);
void zone_reset_directory();
bool zone_directory_overridden();
// The override, else the process environment's ZMTZONE, else ".".
std::string zone_directory();

// ---- Bracket and file calls ----
bool zone_begin(int& err);
bool wzone_begin(int& err);
void zone_end(int& err);
void wzone_end(int& err);
// Exit handler work: takes a bracket down, closes, releases the lock.
void zone_release();

// ---- Code-based entry calls ----
// Codes 101..113 select the kinds; any other code n >= 0 is a numbered text
// entry keyed by the two digits of n mod 100; delete also takes -1 (the file).
int zone_get_code(int& cursor, int code, char* buffer, int length);
int wzone_get_code(int& cursor, int& code, char* buffer, int length);
void zone_put_code(int& cursor, int code, const char* text);
void wzone_put_code(int& cursor, int& code, const char* text, int length);
void wzone_delete_code(int& cursor, int& code);
void wzone_next_code(int& cursor, int& code);
void wzone_record_size(int& cursor, int& size);

// ---- Kind workers (each through the store by the kind's code) ----
int zone_get_string(int kind, int& cursor, char* buffer, int length);
void zone_put_string(int kind, int& cursor, const char* text, int length);
void zone_get_int(int kind, int& cursor, std::int32_t& value);
void zone_put_int(int kind, int& cursor, std::int32_t value);
void zone_get_real(int kind, int& cursor, float& value);
void zone_put_real(int kind, int& cursor, float value);
void zone_get_pair(int kind, int& cursor, std::int32_t& first, std::int32_t& second);
void zone_put_pair(int kind, int& cursor, std::int32_t first, std::int32_t second);
void zone_delete_kind(int& cursor, int kind);
int zone_key_kind(const char key[2]);

// The keyed-entry file of zone.inf (in-memory mode).
EntryFile& zone_entry_file();
// Puts an entry store in place of the file for every entry call of zone.inf
// (the in-memory mode); null gives the calls back to the file.
void zone_use_store(EntryStore* store);

// The entry kinds of zone.inf, by index.
std::span<const EntryKind> zone_kinds();

// ---- Kind-based calls ----
namespace zone_kind {
enum : int { pj = 1, pg, cm, su, cn, ec, tb, ge, cb, re, ds, ch, numbered };
}

// Blank-padded forms of the text workers (shared by the kind-based calls).
void wzone_get_text(int kind, int& cursor, char* field, int length);
void wzone_put_text(int kind, int& cursor, const char* field, int length);

#define ZMT_ZONE_TEXT_KIND(kk)                                                                   \
  inline int zone_get_##kk(int& c, char* b, int n) {                                             \
    return zone_get_string(zone_kind::kk, c, b, n);                                              \
  }                                                                                              \
  inline void wzone_get_##kk(int& c, char* b, int n) { wzone_get_text(zone_kind::kk, c, b, n); } \
  inline void wzone_put_##kk(int& c, const char* t, int n) {                                     \
    wzone_put_text(zone_kind::kk, c, t, n);                                                      \
  }                                                                                              \
  inline void zone_put_##kk(int& c, const char* t) {                                             \
    zone_put_string(zone_kind::kk, c, t, static_cast<int>(std::char_traits<char>::length(t)));   \
  }                                                                                              \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }
#define ZMT_ZONE_INT_KIND(kk)                                                                      \
  inline void wzone_get_##kk(int& c, std::int32_t& v) { zone_get_int(zone_kind::kk, c, v); }       \
  inline void wzone_put_##kk(int& c, const std::int32_t& v) { zone_put_int(zone_kind::kk, c, v); } \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }
#define ZMT_ZONE_PAIR_KIND(kk)                                                       \
  inline void wzone_get_##kk(int& c, std::int32_t& a, std::int32_t& b) {             \
    zone_get_pair(zone_kind::kk, c, a, b);                                           \
  }                                                                                  \
  inline void wzone_put_##kk(int& c, const std::int32_t& a, const std::int32_t& b) { \
    zone_put_pair(zone_kind::kk, c, a, b);                                           \
  }                                                                                  \
  inline void wzone_del_##kk(int& c) { zone_delete_kind(c, zone_kind::kk); }

ZMT_ZONE_TEXT_KIND(pj)
ZMT_ZONE_TEXT_KIND(pg)
ZMT_ZONE_TEXT_KIND(cm)
ZMT_ZONE_TEXT_KIND(su)
ZMT_ZONE_TEXT_KIND(ge)
ZMT_ZONE_INT_KIND(cn)
ZMT_ZONE_INT_KIND(tb)
ZMT_ZONE_INT_KIND(ds)
ZMT_ZONE_INT_KIND(ch)
ZMT_ZONE_PAIR_KIND(cb)
ZMT_ZONE_PAIR_KIND(re)
inline void wzone_get_ec(int& c, float& v) { zone_get_real(zone_kind::ec, c, v); }
inline void wzone_put_ec(int& c, const float& v) { zone_put_real(zone_kind::ec, c, v); }
inline void wzone_del_ec(int& c) { zone_delete_kind(c, zone_kind::ec); }

#undef ZMT_ZONE_TEXT_KIND
#undef ZMT_ZONE_INT_KIND
#undef ZMT_ZONE_PAIR_KIND

// Back to the state at start (tests): no file open, no bracket, no override.
void zone_reset();

}  // namespace zmt::sys
