// Numbered text lines of the user interface, from the language's text files
// "?TXT/texte.$ZMTLANG" and "?TXT/textg.$ZMTLANG".
//
// Two stores live for the whole process, each file loaded at most once: the
// text table of chtext (up to 10 files sharing 1000 lines of 70 characters)
// and the two label tables (400 lines of "(A70,I2)": a text and its length)
// that give the labels of the parameter files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace zmt::data {

inline constexpr int text_table_files = 10;
inline constexpr int text_table_lines = 1000;
inline constexpr int text_line_width = 70;
inline constexpr int label_table_lines = 400;

// Line n of the file (loaded on first use) into text, cut or blank-filled;
// length is the position of the line's last non-blank character. A line the
// file does not have gives the line 'No text in file "<name>" at line <n>'.
// More than 10 files, or more than 1000 lines in all, stop the run.
void chtext(std::string_view file, int n, platform::FixedText& text, int& length);
// chtext on the file found for "?TXT/textg.$ZMTLANG" / "?TXT/texte.$ZMTLANG".
void chtextg(int n, platform::FixedText& text, int& length);
void chtexte(int n, platform::FixedText& text, int& length);

// Reads the lines of a text file (found along path variables) into lines,
// each cut or blank-filled to its width. status: 0 read to the end, 1 not
// found or no unit free, the open status when the open fails, -1 when the
// file has more lines than room (count is then room + 1).
void readtext(std::string_view name, std::span<platform::FixedText> lines, int& count, int& status);
// readtext on "?CFG/" followed by the name.
void readcfgtext(std::string_view name, std::span<platform::FixedText> lines, int& count,
                 int& status);

// Load the label table of texte / textg once; a missing file leaves it empty.
void loadtexte();
void loadtextg();
// One line of a label table: its text of 70 characters and its length.
struct LabelLine {
  platform::FixedText text{text_line_width};
  int length = 0;
};
// Line n of texte's / textg's label table; null for a line it does not hold.
const LabelLine* texte_line(int n);
const LabelLine* textg_line(int n);

// Forgets every loaded file and both label tables (tests).
void reset_text_tables();

}  // namespace zmt::data
