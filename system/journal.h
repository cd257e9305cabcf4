// Tool journals outil<N>.inf: keyed entries of one tool, in the layout of
// zone.inf (zone.h), each guarded by its own lock file outil<N>.lck (N in
// full) so that programs working on different tools never wait for each
// other. At most one journal is open in a process; a call for another tool
// closes the first one (and moves a bracket to the new tool).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "system/entrystore.h"
#include "system/zone.h"

namespace zmt::sys {

namespace journal_kind {
enum : int { pp = 1, ip, er, co, cs, cr, numbered };
}

std::span<const EntryKind> journal_kinds();
// The keyed-entry file of the journals (in-memory mode).
EntryFile& journal_entry_file();
// Puts entry stores in place of the file for the journal calls (the in-memory
// mode): the function gives the store of a tool's calls, or null for the
// file; a null function gives every call back to the file.
using JournalStoreOf = EntryStore* (*)(int tool);
void journal_use_stores(JournalStoreOf store_of);
// The journal's path and its lock's path in the zone directory, expanded.
int journal_names(int tool, std::string& journal, std::string& lock);
int journal_key_kind(const char key[2]);

// ---- Lock table: one slot per journal lock held ----
void journal_lock(int tool);
void journal_unlock(int tool);
int journal_lock_slot(int tool);

// ---- Bracket ----
bool journal_begin(int tool, int& err);
bool wjournal_begin(int& tool, int& err);
void journal_end(int& err);
void wjournal_end(int& err);
// Exit handler work: takes a bracket down and closes the open journal.
void journal_release();

// ---- Code-based calls ----
// 101..106 select the kinds; 107 is refused (-31) but by the next call; any
// other code n >= 0 is a numbered text entry; delete also takes -1 (the file).
// Binary values need a buffer longer than the value: PP comes as X, Y, Zmax,
// Zmin (reals) then the type (integer), pairs as two integers.
int journal_get_code(int tool, int& cursor, int code, char* buffer, int length);
int wjournal_get_code(int& tool, int& cursor, int& code, char* buffer, int length);
void journal_put_code(int tool, int& cursor, int code, const char* text);
void wjournal_put_code(int& tool, int& cursor, int& code, const char* text, int length);
void wjournal_delete_code(int& tool, int& cursor, int& code);
void wjournal_next_code(int& tool, int& cursor, int& code);
void wjournal_record_size(int& tool, int& cursor, int& size);
// Marks every record after cursor deleted; cursor back as 0 or the error.
void journal_delete_after(int tool, int& cursor);
// Closes and removes the journal; 0 or the error.
int journal_delete_file(int tool);

// ---- Kind-based calls (typed kinds 1 to 6, through the store by their code) ----
void wjournal_get_pp(int& tool, int& cursor, float& x, float& y, float& zmax, float& zmin,
                     std::int32_t& type);
void wjournal_put_pp(int& tool, int& cursor, const float& x, const float& y, const float& zmax,
                     const float& zmin, const std::int32_t& type);
int journal_get_text(int tool, int kind, int& cursor, char* buffer, int length);
void wjournal_get_text(int tool, int kind, int& cursor, char* field, int length);
void wjournal_put_text(int tool, int kind, int& cursor, const char* text, int length);
void wjournal_get_pair(int tool, int kind, int& cursor, std::int32_t& first, std::int32_t& second);
void wjournal_put_pair(int tool, int kind, int& cursor, std::int32_t first, std::int32_t second);
void wjournal_delete_kind(int tool, int kind, int& cursor);

inline int journal_get_ip(int t, int& c, char* b, int n) {
  return journal_get_text(t, journal_kind::ip, c, b, n);
}
inline int journal_get_er(int t, int& c, char* b, int n) {
  return journal_get_text(t, journal_kind::er, c, b, n);
}
inline void wjournal_get_ip(int& t, int& c, char* b, int n) {
  wjournal_get_text(t, journal_kind::ip, c, b, n);
}
inline void wjournal_get_er(int& t, int& c, char* b, int n) {
  wjournal_get_text(t, journal_kind::er, c, b, n);
}
inline void wjournal_put_ip(int& t, int& c, const char* s, int n) {
  wjournal_put_text(t, journal_kind::ip, c, s, n);
}
inline void wjournal_put_er(int& t, int& c, const char* s, int n) {
  wjournal_put_text(t, journal_kind::er, c, s, n);
}
inline void journal_put_ip(int t, int& c, const char* s) {
  wjournal_put_text(t, journal_kind::ip, c, s, static_cast<int>(std::char_traits<char>::length(s)));
}
inline void journal_put_er(int t, int& c, const char* s) {
  wjournal_put_text(t, journal_kind::er, c, s, static_cast<int>(std::char_traits<char>::length(s)));
}
inline void wjournal_get_co(int& t, int& c, std::int32_t& a, std::int32_t& b) {
  wjournal_get_pair(t, journal_kind::co, c, a, b);
}
inline void wjournal_get_cs(int& t, int& c, std::int32_t& a, std::int32_t& b) {
  wjournal_get_pair(t, journal_kind::cs, c, a, b);
}
inline void wjournal_get_cr(int& t, int& c, std::int32_t& a, std::int32_t& b) {
  wjournal_get_pair(t, journal_kind::cr, c, a, b);
}
inline void wjournal_put_co(int& t, int& c, const std::int32_t& a, const std::int32_t& b) {
  wjournal_put_pair(t, journal_kind::co, c, a, b);
}
inline void wjournal_put_cs(int& t, int& c, const std::int32_t& a, const std::int32_t& b) {
  wjournal_put_pair(t, journal_kind::cs, c, a, b);
}
inline void wjournal_put_cr(int& t, int& c, const std::int32_t& a, const std::int32_t& b) {
  wjournal_put_pair(t, journal_kind::cr, c, a, b);
}
inline void wjournal_del_pp(int& t, int& c) { wjournal_delete_kind(t, journal_kind::pp, c); }
inline void wjournal_del_ip(int& t, int& c) { wjournal_delete_kind(t, journal_kind::ip, c); }
inline void wjournal_del_er(int& t, int& c) { wjournal_delete_kind(t, journal_kind::er, c); }
inline void wjournal_del_co(int& t, int& c) { wjournal_delete_kind(t, journal_kind::co, c); }
inline void wjournal_del_cs(int& t, int& c) { wjournal_delete_kind(t, journal_kind::cs, c); }
inline void wjournal_del_cr(int& t, int& c) { wjournal_delete_kind(t, journal_kind::cr, c); }

// Back to the state at start (tests).
void journal_reset();

}  // namespace zmt::sys
