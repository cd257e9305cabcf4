// Settings in which the library builds carried by the programs differ in ways
// seen from outside (message texts, one rule of message-table values). Each
// program selects its profile once at start; the library reads it.
#pragma once

#include "system/lockfile.h"

namespace zmt::sys {

enum class ProgramId {
  current,  // the newest build: levellinker, airtrim and every test by default
  levellinker,
  drillpath,
  airtrim,
  compmark,
  partsync,
  freeends,
  secfilter,
  flatmaker,
};

struct Profile {
  ProgramId program = ProgramId::current;
  // A doubled dollar sign without room reports the text like "??" does
  // (" expchaine(%s) : buffer too small !").
  bool expand_short_dollar_text = false;
  // An unreadable zone workzone.num reports "Error reading '%s' file\n".
  bool tmp_single_read_text = false;
  // A failed temporary block reports "Wmalloc: No more memory !" without size.
  bool wmalloc_text_without_size = false;
  // Message-file failures use the older whole texts.
  bool messages_older_texts = false;
  // A lone '+' and an unresolved reference read as "$(ZMTNULL)" plus the rest.
  bool messages_plus_as_null = false;
  // The lock files this build creates: the id without its NUL (compmark),
  // an empty file (partsync).
  LockForm lock_form = LockForm::pid_and_nul;
  // The zone open recreates only a file that vanished before it, and has no
  // read-only fallback (partsync).
  bool zone_open_older = false;
};

// The profile in force (the current build's until a program selects one).
const Profile& profile();
// Selects the settings of the build that the program carries.
void select_profile(ProgramId program);
// The settings of a program's build, without selecting them.
Profile profile_of(ProgramId program);
// Back to the current build (tests).
void reset_profile();

}  // namespace zmt::sys
