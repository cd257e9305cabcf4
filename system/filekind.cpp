/*
 * Maps a file kind number to a name, a path pattern and, with a file's name put in, an expanded
 * path. The built-in table gives the defaults, and the list table loaded by environ can replace a
 * pattern under the kind's name. The extension and path functions both start from
 * file_kind_pattern, so a replacement reaches them too.
 */
#include "system/filekind.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "system/environ.h"
#include "system/expand.h"

namespace zmt::sys {

namespace {

struct FileKind {
  int kind;
  std::string_view name;
  std::string_view pattern;
};

// The names double as keys of the override section, so renaming one disconnects existing
// overrides. The array size must follow the rows: with too few rows the rest would be zero-filled
// entries that find_kind(0) matches.
constexpr std::array<FileKind, 23> file_kinds = {{
    {101, "VIEW", "$ZMTZONE/$ZMTDATA/*.trn"},
    {102, "POINTS", "$ZMTZONE/$ZMTDATA/*.pnt"},
    {103, "CURVES", "$ZMTZONE/$ZMTDATA/*.crv"},
    {104, "LIMITS", "$ZMTZONE/$ZMTDATA/*.ccv"},
    {105, "AXIS_SYSTEM", "$ZMTDATA/*.ref"},
    {106, "LEVELS", "$ZMTZONE/$ZMTDATA/*.lev"},
    {1010, "TOOLPATH", "$ZMTZONE/*.res"},
    {1011, "EDITED_TOOLPATH", "$ZMTZONE/*.edt"},
    {1012, "TOOL_PARAMETERS", "$ZMTZONE/*.par"},
    {1013, "TOOL_LIMITS_NAME", "$ZMTZONE/*.nom"},
    {1014, "TOOL_Z_MAX", "$ZMTZONE/*.zma"},
    {1015, "TOOL_LIMITS", "$ZMTZONE/*.lim"},
    {1016, "TOOL_VIEW", "$ZMTZONE/*.mul"},
    {1017, "TOOL_DRILL_POINTS", "$ZMTZONE/*.per"},
    {1018, "TOOL_LEVELS", "$ZMTZONE/*.niv"},
    {1019, "TOOL_MACHINED_CURVE", "$ZMTZONE/*.cur"},
    {1020, "PART", "$ZMTZONE/basepart.bas"},
    {1021, "SURFACES", "$ZMTZONE/baseface.bas"},
    {1022, "ZEMTRA_AXIS_SYSTEM", "$ZMTZONE/transfo.dat"},
    {1023, "RESTMAT_CONTOUR", "$ZMTZONE/restlim.res"},
    {1024, "RESTMAT_GRID", "$ZMTZONE/restmat.res"},
    {1025, "STOCK", "$ZMTZONE/stock.res"},
    {1026, "HOLDER", "$ZMTZONE/*.hld"},
}};

constexpr std::string_view pattern_outside_table = "*";
constexpr std::string_view override_section = "Zemtra files names";

const FileKind* find_kind(int kind) {
  auto found = std::find_if(file_kinds.begin(), file_kinds.end(),
                            [kind](const FileKind& entry) { return entry.kind == kind; });
  return found == file_kinds.end() ? nullptr : &*found;
}

}  // namespace

std::string file_kind_name(int kind) {
  const FileKind* entry = find_kind(kind);
  return entry ? std::string(entry->name) : std::string();
}

std::string file_kind_pattern(int kind) {
  const FileKind* entry = find_kind(kind);
  if (!entry) return std::string(pattern_outside_table);
  const std::optional<std::string> replaced = get_list_parameter(override_section, entry->name);
  // An override that is present but empty counts as absent.
  if (replaced && !replaced->empty()) return *replaced;
  return std::string(entry->pattern);
}

std::string file_kind_extension(int kind) {
  const std::string pattern = file_kind_pattern(kind);
  const std::size_t dot = pattern.rfind('.');
  return dot == std::string::npos ? pattern : pattern.substr(dot + 1);
}

int file_kind_path(std::string& output, int kind, const std::string& name, std::size_t size) {
  constexpr int does_not_fit = -42;
  const std::string pattern = file_kind_pattern(kind);
  const std::size_t star = pattern.find('*');
  // A fixed pattern such as "$ZMTZONE/stock.res" ignores the name.
  const bool substitute = !name.empty() && star != std::string::npos;
  // The text and its terminating NUL must fit the size.
  const std::size_t length = substitute ? pattern.size() - 1 + name.size() : pattern.size();
  if (size == 0 || length > size - 1) {
    output = name;
    return does_not_fit;
  }
  // The name goes in before the expansion, so variables inside it are expanded as well.
  output = substitute ? pattern.substr(0, star) + name + pattern.substr(star + 1) : pattern;
  return expand_path_string(output, size);
}

}  // namespace zmt::sys
