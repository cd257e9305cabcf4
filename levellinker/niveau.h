// The level model: a level (Niveau) is a list of contours, a contour a list
// of curves, a curve a list of 2-D points. Every list owns copies of what is
// inserted into it and keeps a cursor; lookups by index are cyclic.
#pragma once

#include <algorithm>
#include <vector>

namespace zmt::ll {

// An ordered list of values with a cursor. Insertions copy the element.
template <typename T>
class CursorList {
 public:
  CursorList() = default;
  // A copy is built by appending copies of the elements: its cursor ends
  // on the last one. Moves keep the cursor.
  CursorList(const CursorList& other) : items_(other.items_), cursor_(other.count() - 1) {}
  CursorList& operator=(const CursorList& other) {
    items_ = other.items_;
    cursor_ = count() - 1;
    return *this;
  }
  CursorList(CursorList&&) noexcept = default;
  CursorList& operator=(CursorList&&) noexcept = default;
  ~CursorList() = default;

  int count() const { return static_cast<int>(items_.size()); }
  bool is_empty() const { return items_.empty(); }

  // Inserts a copy after the cursor and moves the cursor onto it.
  void insert_after_cursor(const T& element) {
    const auto at = items_.empty() ? 0 : static_cast<std::size_t>(cursor_) + 1;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), element);
    cursor_ = static_cast<int>(at);
  }
  void append(const T& element) {
    cursor_ = count() - 1;
    insert_after_cursor(element);
  }
  // The cursor goes to the first element and k steps on (stopping at the
  // last), then the copy is inserted after it.
  void insert_at(int k, const T& element) {
    rewind();
    for (int i = 0; i < k && next(); ++i) {
    }
    insert_after_cursor(element);
  }
  // Inserts a copy before the first element; the cursor stays on the
  // element it was on.
  void prepend(const T& element) {
    items_.insert(items_.begin(), element);
    cursor_ = items_.size() == 1 ? 0 : cursor_ + 1;
  }
  // The element at the cyclic index i (-1 is the last); the cursor moves
  // there. nullptr on an empty list.
  T* at(int i) {
    if (items_.empty()) return nullptr;
    cursor_ = cyclic(i);
    return &items_[static_cast<std::size_t>(cursor_)];
  }
  const T* at(int i) const {
    if (items_.empty()) return nullptr;
    return &items_[static_cast<std::size_t>(cyclic(i))];
  }
  void rewind() { cursor_ = items_.empty() ? -1 : 0; }
  bool next() {
    if (cursor_ < 0 || cursor_ + 1 >= count()) return false;
    ++cursor_;
    return true;
  }
  bool prev() {
    if (cursor_ <= 0) return false;
    --cursor_;
    return true;
  }
  T* cursor() { return cursor_ < 0 ? nullptr : &items_[static_cast<std::size_t>(cursor_)]; }
  int cursor_index() const { return cursor_; }
  bool at_last() const { return cursor_ < 0 || cursor_ + 1 >= count(); }
  bool at_first() const { return cursor_ <= 0; }

  // Removes the first element; the cursor stays on the element it was on, or
  // moves to the new first one when it was on the first.
  void remove_first() {
    if (items_.empty()) return;
    items_.erase(items_.begin());
    cursor_ = items_.empty() ? -1 : std::max(0, cursor_ - 1);
  }
  // Direct access without moving the cursor.
  std::vector<T>& items() { return items_; }
  const std::vector<T>& items() const { return items_; }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }

 protected:
  void drop_elements() {
    items_.clear();
    cursor_ = -1;
  }

 private:
  int cyclic(int i) const {
    const int n = count();
    const int r = i % n;
    return r < 0 ? r + n : r;
  }

  std::vector<T> items_;
  int cursor_ = -1;
};

struct PointCourbe {
  float x = 0.0f;
  float y = 0.0f;

  void set(float x_, float y_) {
    x = x_;
    y = y_;
  }
  void set(double x_, double y_) {
    x = static_cast<float>(x_);
    y = static_cast<float>(y_);
  }
  void get(float& x_, float& y_) const {
    x_ = x;
    y_ = y;
  }
  void print() const;
};

// Curve types of the lead-ins the linker prepends to a contour: the curved
// one (which the ordering may fit onto a special contour) and the straight
// one; every other curve has type 0.
inline constexpr int kCurvedLeadIn = 1;
inline constexpr int kStraightLeadIn = 2;

// The control polygon of one Bezier segment: 2 points for a line, 4 for a
// cubic; its type marks a lead-in.
class Courbe : public CursorList<PointCourbe> {
 public:
  int type() const { return type_; }
  void set_type(int type) { type_ = type; }
  // The first and last points; false (outputs unchanged) when empty.
  bool get_ends(float& x1, float& y1, float& x2, float& y2) const;
  // First point := (x1, y1), last point := (x2, y2); the cursor ends on the
  // last point. Nothing happens on an empty curve.
  void set_ends(float x1, float y1, float x2, float y2);
  void clear();
  void destroy() { clear(); }
  void print() const;

 private:
  int type_ = 0;
};

// A chain of curves with its status (1 ordinary, -1 and -2 special), type and
// two copies of its tolerance: `tolerance` carries the ordering marks,
// `toler_` is kept for flattening.
class Contour : public CursorList<Courbe> {
 public:
  int status() const { return status_; }
  void set_status(int status) { status_ = status; }
  int type() const { return type_; }
  void set_type(int type) { type_ = type; }
  float tolerance() const { return tolerance_; }
  void set_tolerance(float tolerance) { tolerance_ = tolerance; }
  float toler() const { return toler_; }
  void set_toler(float toler) { toler_ = toler; }
  // Drops the curves; status, type and both tolerances become 0.
  void clear();
  // Drops the curves; the fields take their constructor values.
  void destroy();
  void print() const;

 private:
  int status_ = 1;
  int type_ = 0;
  float tolerance_ = 0.1f;
  float toler_ = 0.1f;
};

// One machining level at height Z.
class Niveau : public CursorList<Contour> {
 public:
  int geometry_type() const { return geometry_type_; }
  void set_geometry_type(int type) { geometry_type_ = type; }
  float z() const { return z_; }
  void set_z(float z) { z_ = z; }
  void get_drill_point(float& x, float& y) const {
    x = drill_x_;
    y = drill_y_;
  }
  void set_drill_point(float x, float y) {
    drill_x_ = x;
    drill_y_ = y;
  }
  void clear();
  void destroy() { clear(); }
  void print() const;

 private:
  int geometry_type_ = 1;
  float z_ = 0.0f;
  float drill_x_ = 0.0f;
  float drill_y_ = 0.0f;
};

}  // namespace zmt::ll
