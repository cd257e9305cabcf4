// Expansion of variables ($NAME, $(NAME), ${NAME}) and path variables
// (?NAME ...) inside blank-padded fields, with separator normalisation for
// file names. Values come from get_variable and get_path_variable.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zmt::sys {

// Result codes of the expansion.
constexpr int expand_ok = 0;
constexpr int expand_syntax_error = -31;
constexpr int expand_too_small = -32;
constexpr int expand_no_memory = -41;
constexpr int expand_no_room = -42;
constexpr int expand_undefined = -43;

// Expands the field in place (room for field.size() - 1 characters); on
// codes other than 0 and -43 the field keeps its text.
int expchaine(std::span<char> field);
// expchaine, then separators normalised to '/' (runs collapsed, "./" dropped).
int expand_path(std::span<char> field);
// A name held in a buffer of size bytes: -42 when it leaves no room;
// otherwise expand_path over that size and the result trimmed.
int expand_path_string(std::string& name, std::size_t size);
int expchaine_string(std::string& text, std::size_t size);

// By-reference forms of the numeric layers: input copied into the result
// field (-32 when it does not fit), then expanded there.
void wexpand_path(std::string_view input, std::span<char> result, int& error);
void wexpchaine(std::string_view input, std::span<char> result, int& error);

// The separator normalisation alone, over a text (used after an expansion).
std::string normalise_path_text(std::string_view text);

}  // namespace zmt::sys
