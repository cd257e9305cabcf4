/*
 * Copies the entries of the spill tables to and from direct-access records and holds the one
 * kernel state of the process. SpillTable calls the overload for its entry type once an entry's
 * number passes its memory part. Each read lists the fields in the order of the matching write, so
 * a field added or moved must change in both and still fit the record length.
 */
#include "drillpath/projstate.h"

#include "platform/recio.h"

namespace zmt::drill {

namespace rio = platform::rio;

namespace {

// A record holds only the reference to a chain, as a 32-bit word; the points stay in the pool.
std::int32_t word_of(CPointRef node) { return static_cast<std::int32_t>(node); }
CPointRef node_of(std::int32_t word) { return static_cast<CPointRef>(word); }

}  // namespace

void write_scratch(int unit, int record, const KernelEntity& e) {
  rio::write_direct(unit, record,
                    {e.xmin, e.xmax, e.ymin, e.ymax, e.radius, e.line_length, e.line_count,
                     word_of(e.head), e.mode});
}

void write_scratch(int unit, int record, const KernelBundle& e) {
  rio::write_direct(unit, record, {e.xmin, e.xmax, e.ymin, e.ymax, word_of(e.head)});
}

void write_scratch(int unit, int record, const Candidate& e) {
  rio::write_direct(unit, record, {e.v, e.z, e.h, e.d2, e.code});
}

void read_scratch(int unit, int record, KernelEntity& e) {
  std::int32_t head = 0;
  rio::read_direct(unit, record,
                   {&e.xmin, &e.xmax, &e.ymin, &e.ymax, &e.radius, &e.line_length, &e.line_count,
                    &head, &e.mode});
  e.head = node_of(head);
}

void read_scratch(int unit, int record, KernelBundle& e) {
  std::int32_t head = 0;
  rio::read_direct(unit, record, {&e.xmin, &e.xmax, &e.ymin, &e.ymax, &head});
  e.head = node_of(head);
}

void read_scratch(int unit, int record, Candidate& e) {
  rio::read_direct(unit, record, {&e.v, &e.z, &e.h, &e.d2, &e.code});
}

namespace {

ProjectionKernel& instance() {
  static ProjectionKernel state;
  return state;
}

}  // namespace

ProjectionKernel& kernel() { return instance(); }

float chord_tolerance_of(float effective_radius) {
  return effective_radius < 3.0f ? 0.002f : 0.005f;
}

void debug_line(std::initializer_list<rio::Out> items) { rio::write_free(rio::console, items); }

// Assigns in place, so references obtained from kernel() stay valid.
void reset_kernel() { instance() = ProjectionKernel(); }

}  // namespace zmt::drill
