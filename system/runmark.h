// The run-marker protocol of the console programs and the error journal.
//
// A program starts with errstart: it creates $TMP/erreur.tmp holding its
// identification, exclusively, and refuses to run when the marker, left by a
// predecessor that did not end normally or made by a run started beside it,
// exists already. Only errend, at the normal
// end, removes it again, so that every other end (fatal errors, stops,
// crashes) leaves it in place. Numbered fatal errors and plain messages are
// appended to $TMP/zmterror.prg, which nothing truncates.
#pragma once

#include <span>
#include <string_view>

#include "platform/fixed_text.h"

namespace zmt::sys {

inline constexpr std::size_t identification_length = 80;

// The program identification (80 characters, blank-filled).
const platform::FixedText& identification();
// Stores the identification as a program assigns it before errstart.
void set_identification(std::string_view text);

// Stores the identification, then errstart with the flag.
void errident(int flag, std::string_view text);
// Start of the protocol, once per process; flag 1 skips the check for a
// previous error and writes the marker over any earlier one. A refusal (one
// line more names the marker to remove) or a marker that cannot be created
// stops the run.
void errstart(int flag);
// Normal end: deletes the marker (a missing marker is no error).
void errend();
// The same operation under its second name.
void werrend();

// Numbered fatal error: console, the three journal lines, stop; the marker stays.
[[noreturn]] void errfatal(int number, std::string_view text);
// Plain message: console and journal; returns.
void errmsg(std::string_view text);
// Internal fatal error: "Fatal error in <routine> : ", the message with each
// % replaced by the next value (a % without a value stays), "Program
// terminated.", stop.
[[noreturn]] void fatalerr(std::string_view routine, std::string_view message,
                           std::span<const int> values);
[[noreturn]] void fatalerr1(std::string_view routine, std::string_view message, int value);
// The same stop with a text shown whole, as it is given (names are never cut).
[[noreturn]] void fatal_text(std::string_view routine, std::string_view text);
// fatalerr with "Table <table> overflow, index=% > max=%" when the index
// exceeds the maximum.
void taboverflow(std::string_view routine, std::string_view table, int maximum, int index);

// The message of fatalerr with its values filled in, as it is shown.
std::string fill_message(std::string_view message, std::span<const int> values);

// Start flag and identification back to their start state (tests).
void reset_run_marker();

}  // namespace zmt::sys
