/*
 * Keeps, for each of eight axis systems, one matrix pair to and from the reference system and a
 * second pair to and from CALCUL, derived from the first. Definitions come from a file, a reserved
 * name or a caller's matrices: they fill the reference pair of a slot, then update_axis_system
 * derives the second pair. Conversions read only the derived pair, so a change to a reference pair
 * takes effect once that update has run. A change to CALCUL itself makes the update derive the
 * pairs of all defined systems in use again. The by-reference forms at the end copy their input,
 * pick free numbers and store the result code, then go through the same functions.
 */
#include "system/reperes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/fs.h"
#include "system/filekind.h"
#include "system/files.h"
#include "system/fixtext.h"
#include "system/hooks.h"
#include "system/separator.h"

namespace zmt::sys {

namespace {

// Used means the number is taken; defined means the reference pair is valid. They differ: MACHINE
// and CALCUL start used but not defined, and a used system whose reload fails stays used.
constexpr std::uint32_t flag_used = 1;
constexpr std::uint32_t flag_defined = 2;
constexpr std::uint32_t flag_to_reference_identity = 4;
// Set when the matrix to CALCUL is the identity, which lets conversions in both directions return
// without touching the points.
constexpr std::uint32_t flag_to_calcul_identity = 8;

constexpr int machine_slot = machine_system - 1;
constexpr int calcul_slot = calcul_system - 1;
// A system number counted from 1, unlike the two slot constants above, which count from 0.
constexpr int first_free_candidate = 4;
constexpr int transfo_kind = 1022;  // ZEMTRA_AXIS_SYSTEM
// Room for the expanded path of the zone's axis-system file; generous, so that
// a deep zone directory never makes MACHINE silently the identity.
constexpr std::size_t machine_path_size = 4096;

// The two reference matrices are the source data and the two CALCUL matrices are derived from
// them. The derived pair has a meaning only while both this slot and CALCUL are defined.
struct AxisSlot {
  std::string name;
  std::uint32_t flags = 0;
  Matrix to_reference{}, from_reference{}, to_calcul{}, from_calcul{};

  bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
  void set(std::uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
};

// The process-wide table of axis systems, slot = number - 1.
class AxisSystemTable {
 public:
  AxisSystemTable() { reset(); }

  void reset() {
    // The slots go back to identity matrices with no flags, so nothing loaded earlier survives;
    // the three reserved systems then get their names and flags again.
    for (AxisSlot& slot : slots_) {
      slot = AxisSlot{};
      identity_matrix(slot.to_reference);
      slot.from_reference = slot.to_calcul = slot.from_calcul = slot.to_reference;
    }
    slots_[0].name = "CAD";
    slots_[0].flags = flag_used | flag_defined | flag_to_reference_identity;
    slots_[machine_slot].name = "MACHINE";
    slots_[machine_slot].flags = flag_used | flag_to_reference_identity;
    slots_[calcul_slot].name = "CALCUL";
    slots_[calcul_slot].flags = flag_used;
  }

  // There is no range check here: callers test the slot or number first.
  AxisSlot& operator[](int slot) { return slots_[static_cast<std::size_t>(slot)]; }

 private:
  std::array<AxisSlot, axis_system_count> slots_;
};

AxisSystemTable& table() {
  static AxisSystemTable instance;
  return instance;
}

bool valid_slot(int slot) { return slot >= 0 && slot < axis_system_count; }
// Number 1 is slot 0 and number 8 is slot 7, so 0 and 9 give slots -1 and 8 and are refused.
bool valid_number(int n) { return valid_slot(n - 1); }

Matrix identity() {
  Matrix m;
  identity_matrix(m);
  return m;
}

// Both directions come from the caller and must be inverses of each other, as nothing here
// computes one from the other. The CALCUL pair is left as it was, so update_axis_system has to
// follow.
void store_matrices(AxisSlot& slot, const Matrix& to_reference, const Matrix& from_reference) {
  slot.to_reference = to_reference;
  slot.from_reference = from_reference;
  slot.set(flag_defined, true);
  slot.set(flag_to_reference_identity, same_matrix(identity(), to_reference));
}

// Unlike store_matrices alone, this also marks the slot as used.
void make_identity(AxisSlot& slot, const std::string& name) {
  store_matrices(slot, identity(), identity());
  slot.set(flag_used, true);
  slot.name = name;
}

// The expanded path of the zone's axis-system file.
std::string machine_file_path() {
  std::string path;
  file_kind_path(path, transfo_kind, "", machine_path_size);
  return path;
}

// The matrices between the slot and CALCUL follow from both reference matrices.
void derive_calcul_matrices(int index) {
  AxisSlot& slot = table()[index];
  const AxisSlot& calcul = table()[calcul_slot];
  // The left operand is applied first: slot to reference, then reference to CALCUL. The way back
  // takes the same route in reverse, so swapping operands in either product gives a wrong matrix.
  multiply_matrix(slot.to_reference, calcul.from_reference, slot.to_calcul);
  multiply_matrix(calcul.to_reference, slot.from_reference, slot.from_calcul);
  slot.set(flag_to_calcul_identity, same_matrix(identity(), slot.to_calcul));
}

void warn(const std::string& what, const std::string& path) { warning(what + " " + path); }

// A scale must be positive and finite: any other gives infinite or undefined
// coordinates.
bool valid_scale(double k) { return k > 0.0 && std::isfinite(k); }

}  // namespace

void reset_axis_systems() { table().reset(); }

bool axis_system_used(int n) { return valid_number(n) && table()[n - 1].has(flag_used); }

// Looks at the used flag, not the defined one. A system whose first definition failed was never
// marked used, so its number is offered again.
int free_axis_system() {
  for (int n = first_free_candidate; n <= axis_system_count; ++n)
    if (!axis_system_used(n)) return n;
  return -1;
}

// Reads the full form first and falls back to the older one. Only the reference pair is filled: a
// direct caller must still mark the slot used and run update_axis_system.
int load_axis_system_file(const std::string& path, int slot) {
  if (!valid_slot(slot)) return -1;
  AxisSlot& entry = table()[slot];
  // Cleared before reading, so that after a failure the slot counts as undefined and conversions
  // refuse it, although its old matrices are still stored.
  entry.set(flag_defined, false);
  Matrix to, from;
  switch (read_axis_lines(path, AxisFileForm::full, to, from)) {
    case AxisReadStatus::ok: store_matrices(entry, to, from); return 0;
    // A missing file gives -1 without a warning, unlike one that cannot be opened.
    case AxisReadStatus::missing: return -1;
    case AxisReadStatus::cannot_open: warn("cannot open", path); return -1;
    // The file was opened but does not fit the full form, so control leaves the switch and the
    // file is read again in the older form.
    case AxisReadStatus::malformed: break;
  }
  return load_axis_system_file_3x3(path, slot);
}

int load_axis_system_file_3x3(const std::string& path, int slot) {
  if (!valid_slot(slot)) return -1;
  AxisSlot& entry = table()[slot];
  entry.set(flag_defined, false);
  Matrix to, from;
  switch (read_axis_lines(path, AxisFileForm::older, to, from)) {
    case AxisReadStatus::ok: store_matrices(entry, to, from); return 0;
    case AxisReadStatus::malformed: warn("read error", path); return -1;
    default: warn("cannot open", path); return -1;
  }
}

// Fills the reference pair only; the callers then update or scale. "CAD" and "CAO" give the
// identity in whichever slot is asked for, and "MACHINE" does so when the zone has no file. The
// used flag is set only after a successful load.
int define_axis_slot(int slot, const std::string& name) {
  if (!valid_slot(slot)) return -1;
  AxisSlot& entry = table()[slot];
  if (name == "CAO" || name == "CAD") {
    make_identity(entry, name);
    return 0;
  }
  std::string path = name;
  if (name == "MACHINE") {
    path = machine_file_path();
    if (!file_exists(path)) {
      make_identity(entry, "MACHINE");
      return 0;
    }
  }
  if (load_axis_system_file(path, slot) != 0) return -1;
  entry.set(flag_used, true);
  return 0;
}

// Must follow each change to a slot's reference pair. It derives the matrices the conversions
// read, for this slot alone or, when the slot is CALCUL, for all defined systems in use.
int update_axis_system(int slot) {
  if (!valid_slot(slot)) return -1;
  // MACHINE is read once, at the first update of any other system.
  if (slot != machine_slot && !table()[machine_slot].has(flag_defined)) {
    // The nested definition updates the MACHINE slot, which the condition above excludes, so the
    // recursion stops after one level. Its result is not looked at: a file that fails to load
    // leaves MACHINE undefined, and the next update tries it again.
    std::string path = machine_file_path();
    if (file_exists(path))
      define_axis_system(machine_system, path);
    else
      make_identity(table()[machine_slot], path);
  }
  if (slot == calcul_slot) {
    // The derived pairs all contain a CALCUL matrix, so a new CALCUL makes them stale. Deriving
    // changes no reference matrix, so the order of the slots does not matter.
    for (int index = axis_system_count - 1; index >= 0; --index)
      if (table()[index].has(flag_used) && table()[index].has(flag_defined))
        derive_calcul_matrices(index);
  } else if (table()[calcul_slot].has(flag_defined)) {
    // A system defined before CALCUL does not get here; the loop above fills its pair once CALCUL
    // is updated.
    derive_calcul_matrices(slot);
  }
  return 0;
}

// Coordinates in the slot's system are divided by k before they reach the
// reference system and multiplied by k on the way back.
int scale_axis_system(int slot, double k) {
  if (!valid_slot(slot) || !valid_scale(k)) return -1;
  const float factor = static_cast<float>(k);
  const float inverse = static_cast<float>(1.0 / k);
  Matrix grow = identity(), shrink = identity();
  for (int i = 0; i < 3; ++i) {
    // Entries 0, 5 and 10 are the first three diagonal terms of the 4x4 matrix; the last one,
    // entry 15, stays 1.
    grow[5 * i] = factor;
    shrink[5 * i] = inverse;
  }
  AxisSlot& entry = table()[slot];
  // The growth is applied after the way from the reference, the shrinking before the way to it, so
  // both act on the slot's own coordinates. The result overwrites an operand, so multiply_matrix
  // has to allow that.
  multiply_matrix(entry.from_reference, grow, entry.from_reference);
  multiply_matrix(shrink, entry.to_reference, entry.to_reference);
  return update_axis_system(slot);
}

std::string axis_file_problem(const std::string& path) {
  const platform::InputCheck check = platform::check_input(path);
  if (check.absent()) return "";
  if (!check.readable()) return path + ": " + check.reason;
  Matrix to, from;
  // Tries the two forms in the same order as the loader, but into local matrices, so the check
  // leaves the table unchanged.
  if (read_axis_lines(path, AxisFileForm::full, to, from) == AxisReadStatus::ok ||
      read_axis_lines(path, AxisFileForm::older, to, from) == AxisReadStatus::ok) {
    return "";
  }
  return path + ": not an axis-system file";
}

std::string calculation_axes_problem(const std::string& view) {
  std::string problem = axis_file_problem(view);
  // The machine file is looked at only when the view has no problem, so at most one problem is
  // reported.
  return problem.empty() ? axis_file_problem(machine_file_path()) : problem;
}

int define_axis_system(int n, const std::string& name) {
  if (!valid_number(n) || define_axis_slot(n - 1, name) != 0) return -1;
  return update_axis_system(n - 1);
}

// A bad scale is refused before the slot is touched: a slot read but left
// unscaled would look defined with CALCUL matrices that do not match it.
int define_axis_system_scaled(int n, double k, const std::string& name) {
  if (!valid_number(n) || !valid_scale(k) || define_axis_slot(n - 1, name) != 0) return -1;
  // The scaling ends with the update, so define_axis_slot is enough before it and the CALCUL pair
  // is derived once, from the scaled matrices.
  return scale_axis_system(n - 1, k);
}

int set_axis_system_matrices(int n, const Matrix& to_reference, const Matrix& from_reference) {
  if (!valid_number(n)) return -1;
  AxisSlot& entry = table()[n - 1];
  store_matrices(entry, to_reference, from_reference);
  entry.set(flag_used, true);
  return update_axis_system(n - 1);
}

namespace {

// Both ends must be defined. A failed reload of CALCUL therefore stops the conversions of all
// systems, not just its own.
bool converts(int n) {
  return valid_number(n) && table()[n - 1].has(flag_defined) &&
         table()[calcul_slot].has(flag_defined);
}

// A number out of range leaves the matrix untouched, while a valid number that cannot convert yet
// gives the identity; both return -1.
int get_calcul_matrix(int n, Matrix& matrix, Matrix AxisSlot::*which) {
  if (!valid_number(n)) return -1;
  if (!converts(n)) {
    identity_matrix(matrix);
    return -1;
  }
  matrix = table()[n - 1].*which;
  return 0;
}

using Transform = void (*)(const Point3&, const Matrix&, Point3&);

// Separators: above 90000 for one point, 90000 or more in an array.
bool single_separator(const Point3& p) { return p[0] > separator_threshold; }
// Only X is tested, for vectors as well as points. An X of exactly 90000 is thus converted as a
// single point but left alone in an array.
bool array_separator(const Point3& p) { return p[0] >= separator_threshold; }

// Shared by the eight conversions: the member pointer picks the direction, the transform picks
// point or vector, and the predicate picks the separator rule.
int convert(int n, Matrix AxisSlot::*which, Transform transform,
            bool (*is_separator)(const Point3&), std::span<Point3> items) {
  if (!converts(n)) return -1;
  const AxisSlot& slot = table()[n - 1];
  // The flag was derived from the matrix to CALCUL but serves both directions, which relies on the
  // two matrices being inverses.
  if (slot.has(flag_to_calcul_identity)) return 0;
  for (Point3& item : items)
    if (!is_separator(item)) transform(item, slot.*which, item);
  return 0;
}

int convert_one(int n, Matrix AxisSlot::*which, Transform transform, Point3& item) {
  return convert(n, which, transform, single_separator, std::span<Point3>(&item, 1));
}

int convert_many(int n, Matrix AxisSlot::*which, Transform transform, std::span<Point3> items) {
  return convert(n, which, transform, array_separator, items);
}

constexpr Matrix AxisSlot::*to_calcul = &AxisSlot::to_calcul;
constexpr Matrix AxisSlot::*from_calcul = &AxisSlot::from_calcul;

}  // namespace

int get_to_calcul_matrix(int n, Matrix& matrix) { return get_calcul_matrix(n, matrix, to_calcul); }
int get_from_calcul_matrix(int n, Matrix& matrix) {
  return get_calcul_matrix(n, matrix, from_calcul);
}

int point_to_calcul(int n, Point3& point) {
  return convert_one(n, to_calcul, transform_point, point);
}
int point_from_calcul(int n, Point3& point) {
  return convert_one(n, from_calcul, transform_point, point);
}
int vector_to_calcul(int n, Point3& vector) {
  return convert_one(n, to_calcul, transform_vector, vector);
}
int vector_from_calcul(int n, Point3& vector) {
  return convert_one(n, from_calcul, transform_vector, vector);
}
int points_to_calcul(int n, std::span<Point3> points) {
  return convert_many(n, to_calcul, transform_point, points);
}
int points_from_calcul(int n, std::span<Point3> points) {
  return convert_many(n, from_calcul, transform_point, points);
}
int vectors_to_calcul(int n, std::span<Point3> vectors) {
  return convert_many(n, to_calcul, transform_vector, vectors);
}
int vectors_from_calcul(int n, std::span<Point3> vectors) {
  return convert_many(n, from_calcul, transform_vector, vectors);
}

namespace {

// The system number a by-reference definition works on: number 0 asks for
// the first free system, which is stored back; 0 when there is none.
bool choose_number(int& number) {
  // Other numbers pass unchecked, negative ones included; the definition refuses those out of
  // range.
  if (number != 0) return true;
  number = free_axis_system();
  if (number > 0) return true;
  number = 0;
  return false;
}

template <typename Define>
int wdefine(int& number, std::string_view name, int& error, Define define) {
  if (number == cad_system) return 0;
  if (!choose_number(number)) return error = -1;
  // If the definition of a newly chosen system fails, number keeps the chosen value while the
  // system stays unused, so a later request with 0 gets the same number.
  return error = define(std::string(significant_text(name)));
}

using ManyConversion = int (*)(int, std::span<Point3>);

int wconvert_many(ManyConversion conversion, const int& number, const int& count,
                  std::span<const Point3> input, std::span<Point3> output, int& error) {
  if (count < 0 || static_cast<std::size_t>(count) > input.size() ||
      static_cast<std::size_t>(count) > output.size())
    return error = -1;
  const auto n = static_cast<std::size_t>(count);
  // Input and output may be the same array, in which case there is nothing to copy. Otherwise the
  // output must not begin inside the input range, as std::copy_n requires. When the conversion
  // then returns -1, the output holds the unconverted copy.
  if (input.data() != output.data()) std::copy_n(input.begin(), n, output.begin());
  return error = conversion(number, output.first(n));
}

}  // namespace

// The lambda must capture number by reference: wdefine may replace a 0 with the chosen system
// before calling it, and a copy would still hold 0, which is refused.
int wdefine_axis_system(int& number, std::string_view name, int& error) {
  return wdefine(number, name, error,
                 [&](const std::string& text) { return define_axis_system(number, text); });
}

int wdefine_axis_system_scaled(int& number, const float& scale, std::string_view name, int& error) {
  return wdefine(number, name, error, [&](const std::string& text) {
    return define_axis_system_scaled(number, scale, text);
  });
}

int wget_to_calcul_matrix(const int& number, Matrix& matrix, int& error) {
  return error = get_to_calcul_matrix(number, matrix);
}

int wget_from_calcul_matrix(const int& number, Matrix& matrix, int& error) {
  return error = get_from_calcul_matrix(number, matrix);
}

// The copy comes first, so on -1 the output holds the unconverted input. The other three single
// forms below work the same way.
int wpoint_to_calcul(const int& number, const Point3& input, Point3& output, int& error) {
  output = input;
  return error = point_to_calcul(number, output);
}

int wpoint_from_calcul(const int& number, const Point3& input, Point3& output, int& error) {
  output = input;
  return error = point_from_calcul(number, output);
}

int wvector_to_calcul(const int& number, const Point3& input, Point3& output, int& error) {
  output = input;
  return error = vector_to_calcul(number, output);
}

int wvector_from_calcul(const int& number, const Point3& input, Point3& output, int& error) {
  output = input;
  return error = vector_from_calcul(number, output);
}

int wpoints_to_calcul(const int& number, const int& count, std::span<const Point3> input,
                      std::span<Point3> output, int& error) {
  return wconvert_many(points_to_calcul, number, count, input, output, error);
}

int wpoints_from_calcul(const int& number, const int& count, std::span<const Point3> input,
                        std::span<Point3> output, int& error) {
  return wconvert_many(points_from_calcul, number, count, input, output, error);
}

int wvectors_to_calcul(const int& number, const int& count, std::span<const Point3> input,
                       std::span<Point3> output, int& error) {
  return wconvert_many(vectors_to_calcul, number, count, input, output, error);
}

int wvectors_from_calcul(const int& number, const int& count, std::span<const Point3> input,
                         std::span<Point3> output, int& error) {
  return wconvert_many(vectors_from_calcul, number, count, input, output, error);
}

namespace {

// The coordinates arrive by value and go through a local point, so an output may be the same
// variable as an input. The outputs are written whatever the code, and hold the input values on
// -1.
int repere_convert(int (*conversion)(int, Point3&), float x, float y, float z, float& x_out,
                   float& y_out, float& z_out) {
  Point3 point{x, y, z};
  const int code = conversion(cad_system, point);
  x_out = point[0];
  y_out = point[1];
  z_out = point[2];
  return code;
}

}  // namespace

int repere_forward(float x, float y, float z, float& x_out, float& y_out, float& z_out) {
  return repere_convert(point_to_calcul, x, y, z, x_out, y_out, z_out);
}

int repere_backward(float x, float y, float z, float& x_out, float& y_out, float& z_out) {
  return repere_convert(point_from_calcul, x, y, z, x_out, y_out, z_out);
}

}  // namespace zmt::sys
