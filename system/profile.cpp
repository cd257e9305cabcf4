/*
 * Derives settings from a program id and keeps one process-wide copy, which selecting or resetting
 * overwrites in place, so references handed out earlier see the change.
 */
#include "system/profile.h"

namespace zmt::sys {
namespace {

Profile& current_profile() {
  // Built on first use, so a call during another file's static initialisation still finds it
  // constructed.
  static Profile selected;
  return selected;
}

bool is_one_of_older_five(ProgramId program) {
  switch (program) {
    case ProgramId::drillpath:
    case ProgramId::compmark:
    case ProgramId::partsync:
    case ProgramId::freeends:
    case ProgramId::secfilter: return true;
    default: return false;
  }
}

}  // namespace

const Profile& profile() { return current_profile(); }

Profile profile_of(ProgramId program) {
  Profile p;
  p.program = program;
  const bool older = is_one_of_older_five(program);
  p.expand_short_dollar_text = older;
  p.tmp_single_read_text = older;
  p.messages_older_texts = older;
  // Of the older five, drillpath alone leaves this off.
  p.wmalloc_text_without_size = older && program != ProgramId::drillpath;
  p.messages_plus_as_null = older || program == ProgramId::flatmaker;
  p.lock_form = program == ProgramId::compmark   ? LockForm::pid_only
                : program == ProgramId::partsync ? LockForm::empty
                                                 : LockForm::pid_and_nul;
  p.zone_open_older = program == ProgramId::partsync;
  return p;
}

void select_profile(ProgramId program) { current_profile() = profile_of(program); }

// The member defaults equal what profile_of gives for ProgramId::current, so both must change
// together.
void reset_profile() { current_profile() = Profile{}; }

}  // namespace zmt::sys
