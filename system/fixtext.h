// Small operations on blank-padded fixed-length texts, each given as a field
// (its size is the text's length L). Nothing allocates but the text results.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace zmt::sys {

// True for the codes 0 to 32 (blank, NUL and control characters) that end
// the text of a field or separate words.
inline bool is_blank_code(char c) { return static_cast<unsigned char>(c) <= 32; }
// Length of a text without its trailing characters of codes 0 to 32.
std::size_t significant_length(std::string_view text);
inline std::string_view significant_text(std::string_view text) {
  return text.substr(0, significant_length(text));
}

// Position (from 1) of the last character that is not a blank; 0 when blank.
int lentrim(std::string_view text);
char upchar(char c);
void upcase(std::span<char> text);
// Removes n characters at position p (from 1), blanks entering at the end.
void delchars(std::span<char> text, int p, int n);
void leftjust(std::span<char> text);
// Keeps only characters above the blank (at most 200); returns their number.
int noblanks(std::span<char> text);
int digitchar(char c);
// 1 when the text is an integer (real_flag 0) or a real number, else 0.
int isnumtxt(std::string_view text, int real_flag);
// The digit giving the width of n written "(i9)" and left-justified.
char ndigits(int n);
// n through single precision, 0 decimals, 10 characters left-justified.
std::string inttext(int n);
// x with d decimals in 30 characters, left-justified.
std::string realtext(float x, int d);
// "%#<L-1>.<d>f" into the field (asterisks when it does not fit), read back
// into rounded, a blank at position L.
void realfmt(float x, int d, std::span<char> text, float& rounded);
int hexval(std::string_view text);
// Splits the line into at most m words stored into words (cut or blank
// filled); the remaining entries are blanked; returns the number of words.
int splitwords(std::string_view line, int m, std::span<platform::FixedText> words);
// The tool number n written "(i5)", or "(i3,a2,i2)" with the separator from
// 10001 on, then blanks removed.
void tooltext(int n, std::string_view separator, std::span<char> result);

}  // namespace zmt::sys
