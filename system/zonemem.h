// In-memory mode of zone.inf and of one tool journal: the whole file is read
// once under its lock, the entry calls then act on the copy, and a flush
// writes the changes back. Slot i stands for record i; a slot holds the entry
// code (100 + kind for a letter key, the number of a two-digit key, -1 for a
// free slot), the size of its value part, its state (-1 unchanged, -2 new,
// otherwise the code under which it is rewritten or deleted at the flush) and
// its value (a text without padding, or the binary value as the code-based
// calls pass it: a point as X, Y, Zmax, Zmin, then its type).
#pragma once

namespace zmt::sys {

// ---- zone.inf ----
void wzone_memory_load(int& err);
void wzone_memory_flush(int& err);
void wzone_memory_free(int& err);
int wzone_memory_get_code(int& cursor, int& code, char* buffer, int length);
void zone_memory_read(int& err);
void zone_memory_flush(int& err);
// Workers; values as the code-based file calls take them.
int zone_memory_get_code(int& cursor, int code, char* buffer, int length);
void zone_memory_put_code(int& cursor, int code, const char* text, int length);
void zone_memory_delete_code(int& cursor, int code);
// Whether the entry calls of zone.inf are served from memory.
bool zone_memory_mode();
void zone_dump();

// ---- tool journals (one tool at a time) ----
void wjournal_memory_load(int& tool, int& err);
void wjournal_memory_flush(int& err);
void wjournal_memory_free(int& err);
int wjournal_memory_get_code(int& tool, int& cursor, int& code, char* buffer, int length);
void journal_memory_read(int tool, int& err);
void journal_memory_flush(int& err);
int journal_memory_get_code(int& cursor, int code, char* buffer, int length);
void journal_memory_put_code(int& cursor, int code, const char* text, int length);
void journal_memory_delete_code(int& cursor, int code);
// The tool whose journal is in memory, or -1. A journal call for another tool
// first writes the copy back and loads that tool's journal (journal_memory_switch).
int journal_memory_tool();
void journal_memory_switch(int tool);
void journal_dump();

// Back to the state at start (tests).
void zone_memory_reset();

}  // namespace zmt::sys
