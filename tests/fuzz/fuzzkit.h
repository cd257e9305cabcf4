// Shared support of the fuzz targets: a scratch zone of the process, inputs
// written as files and cut into parts, and a guard that turns an exit of the
// code under test (a fatal message, a stop of the numeric layers: the clear
// end of a run on a damaged file) into a return, so that the fuzzer goes on
// and only crashes, hangs and sanitizer reports count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zmt::fuzz {

// The process's scratch directory, with the zone ($ZMTZONE), $TMP
// ($ZMTTMPDIR) and a home ($ZMTHOME) under it; made once, removed at exit.
const std::string& scratch();
std::string zone_dir();
std::string tmp_dir();
std::string home_dir();

// Empties the zone and its $TMP (files set aside, journals, lock files).
void clear_zone();
// Writes the bytes to the path, replacing what was there.
void write_file(const std::string& path, std::string_view bytes);
// Lays the target's set-up files (tests/fuzz/setup/<target>/, made by
// make_corpus.py --setup) at the same places under the scratch directory:
// the files its readers need but that are not fuzzed (tool parameters, a
// tool view, a part). Read once; written again for every input.
void lay_setup(const std::string& target);

// The input cut into `count` parts: each but the last is a 16-bit little-
// endian length and that many bytes (cut at the end of the input); the last
// part is the rest.
std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size, int count);

// Runs the body, then the reset that puts back every state the body
// touched; false when the body called exit, whose skipped frames may have
// left files open: those are closed after the reset.
bool guarded(const std::function<void()>& body, const std::function<void()>& reset);

// Puts the process-wide state of the system library and of the platform
// layer back to its start; each target resets its own libraries beside.
void reset_system();

}  // namespace zmt::fuzz
