// The table of file kinds: every kind of zone or data file has a number, an
// upper-case kind name and a default path pattern holding at most one '*',
// which the file's name replaces.
#pragma once

#include <cstddef>
#include <string>

namespace zmt::sys {

// The kind name, empty for a kind outside the table.
std::string file_kind_name(int kind);
// The pattern of section "Zemtra files names" of the list table for the kind
// name when defined and not empty, else the default ("*" outside the table).
std::string file_kind_pattern(int kind);
// The pattern's text after its last '.', the whole pattern when it has none.
std::string file_kind_extension(int kind);
// The pattern with the name in place of its '*' (the pattern alone when the
// name is empty or there is no '*'), expanded as a path within size
// characters; the expansion's code, or -42 when the text does not fit (the
// output then holds the name).
int file_kind_path(std::string& output, int kind, const std::string& name, std::size_t size);

}  // namespace zmt::sys
