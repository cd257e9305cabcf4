// Temporary: the interface compiles while the layer is being filled in.
#include "platform/recio.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace zmt::platform::rio {

bool open_text(int, const std::string&, Status) { return false; }
bool open_binary(int, const std::string&, Status) { return false; }
bool open_direct(int, const std::string&, int, Status) { return false; }
// True because closing a unit that is not open is no error, and is_open reports none as open.
bool close(int, bool) { return true; }
bool close_all() { return true; }
bool is_open(int) { return false; }
// An empty optional, not an empty name, says that the unit has no file, in step with is_open.
std::optional<std::string> opened(int) { return std::nullopt; }
// With no unit open, the first free number from 3 upwards is 3 itself.
int free_unit() { return 3; }
bool exists(const std::string&) { return false; }
bool rewind(int) { return false; }
bool seek_end(int) { return false; }
Io write_fmt(int, std::string_view, std::span<const Out>) { return Io::error; }
Io read_fmt(int, std::string_view, std::span<const In>) { return Io::error; }
Io write_fmt(FixedText&, std::string_view, std::span<const Out>) { return Io::error; }
Io read_fmt(const FixedText&, std::string_view, std::span<const In>) { return Io::error; }
// The explicit span picks the other overload: passing i as it is would match this function again
// and recurse without end. The span only views the list's array, which lives until the caller's
// full expression ends, so the callee must not keep it.
Io write_fmt(int u, std::string_view f, std::initializer_list<Out> i) { return write_fmt(u, f, std::span<const Out>(i)); }
Io read_fmt(int u, std::string_view f, std::initializer_list<In> i) { return read_fmt(u, f, std::span<const In>(i)); }
Io write_fmt(FixedText& r, std::string_view f, std::initializer_list<Out> i) { return write_fmt(r, f, std::span<const Out>(i)); }
Io read_fmt(const FixedText& r, std::string_view f, std::initializer_list<In> i) { return read_fmt(r, f, std::span<const In>(i)); }
Io write_free(int, std::span<const Out>) { return Io::error; }
Io read_free(int, std::span<const In>) { return Io::error; }
Io write_free(FixedText&, std::span<const Out>) { return Io::error; }
Io read_free(const FixedText&, std::span<const In>) { return Io::error; }
// Forwards through an explicit span for the same reason as the list form of write_fmt.
Io write_free(int u, std::initializer_list<Out> i) { return write_free(u, std::span<const Out>(i)); }
Io read_free(int u, std::initializer_list<In> i) { return read_free(u, std::span<const In>(i)); }
Io write_free(FixedText& r, std::initializer_list<Out> i) { return write_free(r, std::span<const Out>(i)); }
Io read_free(const FixedText& r, std::initializer_list<In> i) { return read_free(r, std::span<const In>(i)); }
std::string free_record(std::span<const Out>) { return {}; }
Io write_record(int, std::span<const std::byte>) { return Io::error; }
Io read_record(int, std::span<std::byte>, std::size_t*) { return Io::error; }
Io write_record(int, std::initializer_list<Word>) { return Io::error; }
Io read_record(int, std::initializer_list<WordRef>) { return Io::error; }
Io write_direct(int, int, std::span<const std::byte>) { return Io::error; }
Io read_direct(int, int, std::span<std::byte>) { return Io::error; }
Io write_direct(int, int, std::initializer_list<Word>) { return Io::error; }
Io read_direct(int, int, std::initializer_list<WordRef>) { return Io::error; }
// One asterisk for each column, whatever the value: width 6 gives "******". The width becomes an
// unsigned size, so it must not be negative.
std::string fixed_field(double, int width, int) { return std::string(width, '*'); }
std::string integer_field(std::int64_t, int width) { return std::string(width, '*'); }
std::string c_format(const char*, ...) { return {}; }
void init_arguments(int, const char* const*) {}
int arg_count() { return 0; }
// Leaves the field unchanged, which agrees with arg_count giving 0.
void arg_text(int, FixedText&) {}
// Must not return, as the header declares it [[noreturn]]. std::exit flushes the C streams and
// runs the atexit handlers, but the callers' local objects are not destroyed.
void stop() { std::exit(0); }
void pause() {}
void runtime_stop(std::string_view, int, std::string_view) { std::exit(1); }
void reset() {}

}  // namespace zmt::platform::rio
