// The process-wide table of eight axis systems and the conversion of points
// and vectors to and from the calculation system CALCUL.
//
// Systems are numbered 1 to 8: 1 "CAD" is the reference system, 2 "MACHINE"
// comes from the zone's axis-system file, 3 "CALCUL" is the system every
// numeric layer computes in, 4 to 8 come from axis-system files. A point whose
// X is a separator value (above 90000; 90000 or more in the array forms) is
// never converted.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "system/matrix.h"

namespace zmt::sys {

inline constexpr int axis_system_count = 8;
inline constexpr int cad_system = 1;
inline constexpr int machine_system = 2;
inline constexpr int calcul_system = 3;

// Back to the initial state: CAD defined, MACHINE and CALCUL used but not
// defined, 4 to 8 empty.
void reset_axis_systems();
// True when system n (1 to 8) is in use.
bool axis_system_used(int n);
// The first of systems 4 to 8 not in use, or -1 when all are.
int free_axis_system();

// Slot-level operations (slot = number - 1).
int load_axis_system_file(const std::string& path, int slot);
int load_axis_system_file_3x3(const std::string& path, int slot);
int define_axis_slot(int slot, const std::string& name);
int update_axis_system(int slot);
// Scales the system by k (k > 0 and finite, else -1 and nothing changes).
int scale_axis_system(int slot, double k);

// Number-level operations (n = 1 to 8, else -1). A name is "CAD", "CAO",
// "MACHINE" or the path of an axis-system file, used as given.
int define_axis_system(int n, const std::string& name);
int define_axis_system_scaled(int n, double k, const std::string& name);

// What keeps an axis-system file that is there from defining a system:
// "<path>: <reason>" (it cannot be read, or holds no axis system), "" when it
// is sound or absent (an absent file leaves its system undefined).
std::string axis_file_problem(const std::string& path);
// The same for the files of a calculation system: the tool's view, then the
// machine axes $ZMTZONE/transfo.dat.
std::string calculation_axes_problem(const std::string& view);
int set_axis_system_matrices(int n, const Matrix& to_reference, const Matrix& from_reference);
int get_to_calcul_matrix(int n, Matrix& matrix);
int get_from_calcul_matrix(int n, Matrix& matrix);

// Conversions in place; -1 and nothing changed while system n or CALCUL is
// not defined.
int point_to_calcul(int n, Point3& point);
int point_from_calcul(int n, Point3& point);
int vector_to_calcul(int n, Point3& vector);
int vector_from_calcul(int n, Point3& vector);
int points_to_calcul(int n, std::span<Point3> points);
int points_from_calcul(int n, std::span<Point3> points);
int vectors_to_calcul(int n, std::span<Point3> vectors);
int vectors_from_calcul(int n, std::span<Point3> vectors);

// By-reference forms for the numeric layers; each returns its result and also
// stores it in error. Number 1 is never redefined (error untouched); number 0
// takes the first free system of 4 to 8 and stores it back into number.
int wdefine_axis_system(int& number, std::string_view name, int& error);
int wdefine_axis_system_scaled(int& number, const float& scale, std::string_view name, int& error);
int wget_to_calcul_matrix(const int& number, Matrix& matrix, int& error);
int wget_from_calcul_matrix(const int& number, Matrix& matrix, int& error);
// The input is copied to the output, which is converted.
int wpoint_to_calcul(const int& number, const Point3& input, Point3& output, int& error);
int wpoint_from_calcul(const int& number, const Point3& input, Point3& output, int& error);
int wvector_to_calcul(const int& number, const Point3& input, Point3& output, int& error);
int wvector_from_calcul(const int& number, const Point3& input, Point3& output, int& error);
// The first count entries are copied and converted; a count outside 0 to the
// size of either array is -1 with nothing done.
int wpoints_to_calcul(const int& number, const int& count, std::span<const Point3> input,
                      std::span<Point3> output, int& error);
int wpoints_from_calcul(const int& number, const int& count, std::span<const Point3> input,
                        std::span<Point3> output, int& error);
int wvectors_to_calcul(const int& number, const int& count, std::span<const Point3> input,
                       std::span<Point3> output, int& error);
int wvectors_from_calcul(const int& number, const int& count, std::span<const Point3> input,
                         std::span<Point3> output, int& error);

// One point of the CAD system into CALCUL and back; the result of
// point_to_calcul (point_from_calcul), the output holding the input on -1.
int repere_forward(float x, float y, float z, float& x_out, float& y_out, float& z_out);
int repere_backward(float x, float y, float z, float& x_out, float& y_out, float& z_out);

}  // namespace zmt::sys
