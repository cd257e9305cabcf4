// The command-line arguments as the numeric layers of airtrim read them, over
// the copy of the command line that the record I/O layer keeps (recorded by
// init_arguments at the start of main).
#pragma once

#include <span>

namespace zmt::air {

// Number of arguments after the program name.
int argv_count();
// Argument n (1 = the first after the program name) copied into the field,
// blank-padded to its length or cut; the field is unchanged when there is no
// argument n.
void argv_text(const int& n, std::span<char> field);

}  // namespace zmt::air
