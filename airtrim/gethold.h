// Reader of a tool's holder file outil<N>.hld: a text file of sections, each
// opened by a line holding "#" and the section's number. Section 1 is a
// profile: its line gives the number of points n and the n lines after it
// each give a radius and a height. Section 2 is a cylinder: its line gives a
// radius and a height. Lines before the first section and the lines of
// sections not asked for are skipped.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zmt::air {

// Section line pieces are read up to 99 characters, point lines up to 79,
// and at most 79 characters of a section's data are kept.
inline constexpr int holder_section_line = 99;
inline constexpr int holder_point_line = 79;
inline constexpr std::size_t holder_data_length = 79;
// The values of a section 2 that the file does not give.
inline constexpr float holder_no_value = -99999.0f;

// Number of the next section of an open file; its data (the rest of its
// line after the number, without the blanks around it) into data when
// given. -1 at the end of the file, -2 without a file.
int hld_next_section(std::FILE* file, std::string* data = nullptr);

// 1 when the file has a section 1 or 2 before any section of negative
// number, kind taking that number; else 0, kind the negative number met (-1
// at the end of the file). 0 for an empty path or a file that cannot be read.
int hld_has_profile(std::string_view path, int& kind);
// 1 and the radius and height of the first section 2, times the scale; 0
// (both holder_no_value) when there is none or it is unreadable.
int hld_read_section2(std::string_view path, float& radius, float& height, float scale);
// 1 and the points of the first section 1 times the scale, moved so that the
// first point is (0, 0); 0 when the file, the section or a point is missing.
int hld_read_profile(std::string_view path, std::vector<float>& r, std::vector<float>& z,
                     int& count, float scale);
// The profile as one array of (r, z) pairs; 0 on any failure.
int hld_read_pairs(std::string_view path, std::vector<float>& pairs, int& count, float scale);

// The same on the holder file of tool N (tool_file_path(N, ".hld")).
int hld_has_profile_of_tool(int tool, int& kind);
int hld_read_section2_of_tool(int tool, float& radius, float& height, float scale);
int hld_read_profile_of_tool(int tool, std::vector<float>& r, std::vector<float>& z, int& count,
                             float scale);
int hld_read_pairs_of_tool(int tool, std::vector<float>& pairs, int& count, float scale);

// "$ZMTZONE\" and the tool's file name with the extension, expanded.
std::string gethold_path(int tool, std::string_view extension);

}  // namespace zmt::air
