// airtrim on a larger roughing toolpath of the independent writer (levels of
// zig-zag passes along X and Y, diagonal and anti-diagonal passes, each
// entered from outside the part), checked against what must hold of any
// trimmed toolpath, on a stock grid of the test's own:
// - it starts with the input's header and ends with the rapid to the safe
//   height over the last point cut;
// - every point it cuts lies on the input path, and their number is the
//   "NB UPDATE:" count (the other cutting moves are the escape moves, which
//   follow a cut);
// - no point lies farther than the escape distance outside the input's box;
// - replayed with a flat end, no rapid move goes through stock that is
//   still there;
// - the material it removes is what the input removes, to within one
//   sampling step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "airtrim/tests/trim_run.h"
#include "tests/support/testkit.h"

namespace {

namespace testkit = zmt::testkit;
using zmt::air::test::is_break;
using zmt::air::test::Move;
using zmt::air::test::read_toolpath;
using zmt::air::test::Toolpath;

double segment_distance(const Move& a, const Move& b, const Move& p) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double l2 = dx * dx + dy * dy + dz * dz;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y, a.z + t * dz - p.z);
}

// A stock grid of the test's own: cells of 0.25 over the part box and a
// margin, the stock at 0 over the part box and 10 below the part elsewhere,
// carved by a flat end of radius r.
class Stock : public zmt::air::test::HeightCells {
 public:
  static constexpr double step = 0.25;
  Stock(double xmin, double xmax, double ymin, double ymax, double margin, double below)
      : HeightCells(xmin - margin, ymin - margin, step,
                    int(std::lround((xmax - xmin + 2 * margin) / step)) + 1,
                    int(std::lround((ymax - ymin + 2 * margin) / step)) + 1, below) {
    for (int j = 0; j < ny(); ++j) {
      for (int i = 0; i < nx(); ++i) {
        const double x = cx(i), y = cy(j);
        if (x >= xmin - 1e-9 && x <= xmax + 1e-9 && y >= ymin - 1e-9 && y <= ymax + 1e-9)
          at(i, j) = 0;
      }
    }
  }

  // Calls f(i, j) for every cell whose centre lies within r of (x, y).
  template <typename F>
  void disc(double x, double y, double r, F f) const {
    cells_about(x - r, x + r, y - r, y + r, [&](int i, int j) {
      if (std::hypot(cx(i) - x, cy(j) - y) <= r) f(i, j);
    });
  }
  void stamp(double x, double y, double z, double r) {
    disc(x, y, r, [&](int i, int j) { at(i, j) = std::min(at(i, j), z); });
  }
  double highest(double x, double y, double r) const {
    double h = -1e9;
    disc(x, y, r, [&](int i, int j) { h = std::max(h, at(i, j)); });
    return h;
  }
};

// Points every 0.1 along a move, both ends included.
template <typename F>
void along(const Move& a, const Move& b, F f) {
  const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) / 0.1)));
  for (int k = 0; k <= n; ++k) {
    const double t = double(k) / n;
    f(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
  }
}

constexpr double radius = 5, sampling = 2, escape = 3, grid_step = 0.5;
constexpr double xmin = 0, xmax = 60, ymin = 0, ymax = 40, levels = 4;

class AirtrimInvariants : public testing::Test {
 protected:
  void SetUp() override {
    const std::string root = scratch_.path();
    testkit::fixture("atzone.py",
                     {"roughing", root + "/zone.json", "--levels", "4", "--box", "0,60,0,40",
                      "--radius", "5", "--stepover", "4", "--depth", "1", "--sampling", "2"});
    testkit::fixture("atzone.py", {"zone", root, root + "/zone.json"});
    run_ = zmt::air::test::run_airtrim(root);
    input_ = read_toolpath(root + "/zone/outil3.res");
    output_ = read_toolpath(root + "/zone/airtrim.res");
    marker_left_ = testkit::file_exists(root + "/zone/tmp/erreur.tmp");
  }

  // A stock of the part's box, as the run lays it without an argument.
  static Stock fresh_stock() {
    return Stock(xmin, xmax, ymin, ymax, radius + 10, -20 - levels - 10);
  }

  int updates() const {
    const std::size_t at = run_.out.find("NB UPDATE:");
    return at == std::string::npos ? -1 : std::stoi(run_.out.substr(at + 10));
  }

  testkit::ScratchDir scratch_;
  testkit::RunResult run_;
  Toolpath input_, output_;
  bool marker_left_ = true;
};

TEST_F(AirtrimInvariants, TheRunEndsNormallyAtTheSafeHeightOverTheLastCut) {
  ASSERT_EQ(run_.status, 0) << run_.out;
  EXPECT_FALSE(marker_left_);
  EXPECT_EQ(output_.header, input_.header);
  ASSERT_GT(updates(), 100);
  ASSERT_GE(output_.moves.size(), 2u);
  const Move& last = output_.moves.back();
  const Move& cut = output_.moves[output_.moves.size() - 2];
  EXPECT_EQ(last.code, -1001);
  EXPECT_EQ(last.z, 12.0);  // the stock top 0 + 2 and the clearance 10
  EXPECT_EQ(cut.code, -1003);
  EXPECT_EQ(last.x, cut.x);
  EXPECT_EQ(last.y, cut.y);
  EXPECT_EQ(std::count_if(output_.moves.begin(), output_.moves.end(), is_break), levels - 1);
}

TEST_F(AirtrimInvariants, EveryPointCutLiesOnTheInputAndIsCountedOnce) {
  int cuts = 0, escapes = 0;
  for (std::size_t k = 1; k < output_.moves.size(); ++k) {
    const Move& m = output_.moves[k];
    if (m.code != -1003) continue;
    // A cut at a kept point comes down from a rapid; an escape move leaves one.
    if (output_.moves[k - 1].code == -1003) {
      ++escapes;
      continue;
    }
    ++cuts;
    double nearest = 1e9;
    for (std::size_t i = 1; i < input_.moves.size(); ++i) {
      if (!is_break(input_.moves[i - 1]) && !is_break(input_.moves[i])) {
        nearest = std::min(nearest, segment_distance(input_.moves[i - 1], input_.moves[i], m));
      }
    }
    EXPECT_LT(nearest, 2e-3) << m.x << " " << m.y << " " << m.z;
  }
  EXPECT_EQ(cuts, updates());
  EXPECT_GT(escapes, 0);
}

TEST_F(AirtrimInvariants, NoPointLiesBeyondTheEscapeDistanceOutsideTheInput) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Move& m : input_.moves) {
    if (is_break(m)) continue;
    x0 = std::min(x0, m.x), x1 = std::max(x1, m.x), y0 = std::min(y0, m.y), y1 = std::max(y1, m.y);
  }
  for (const Move& m : output_.moves) {
    if (is_break(m)) continue;
    EXPECT_TRUE(m.x >= x0 - escape - 1e-3 && m.x <= x1 + escape + 1e-3 &&
                m.y >= y0 - escape - 1e-3 && m.y <= y1 + escape + 1e-3)
        << m.x << " " << m.y;
  }
}

// Replays the output: cutting moves carve, rapid moves are checked against
// the stock left. The tool is taken a grid step and a cell narrower and the
// stock 0.1 and the step's rounding lower than exact, what the stock model
// of the run can tell apart.
TEST_F(AirtrimInvariants, NoRapidMoveGoesThroughTheStockLeft) {
  Stock stock = fresh_stock();
  int rapids = 0, hits = 0;
  const Move* previous = nullptr;
  for (const Move& m : output_.moves) {
    if (is_break(m)) continue;
    if (previous != nullptr) {
      if (m.code == -1001) {
        ++rapids;
        along(*previous, m, [&](double x, double y, double z) {
          const double top = stock.highest(x, y, radius - grid_step - Stock::step);
          if (top > z + 0.1 + 1e-3) {
            ++hits;
            ADD_FAILURE() << "rapid to " << m.x << " " << m.y << " " << m.z << " at " << x << " "
                          << y << " " << z << " below the stock at " << top;
          }
        });
      } else {
        along(*previous, m, [&](double x, double y, double z) { stock.stamp(x, y, z, radius); });
      }
    }
    previous = &m;
    if (hits > 5) break;
  }
  EXPECT_GT(rapids, 100);
}

TEST_F(AirtrimInvariants, TheOutputRemovesWhatTheInputRemovesWithinASamplingStep) {
  Stock in = fresh_stock(), out = fresh_stock();
  const auto carve = [](Stock& s, const std::vector<Move>& moves) {
    for (std::size_t k = 1; k < moves.size(); ++k) {
      if (is_break(moves[k - 1]) || is_break(moves[k])) continue;
      along(moves[k - 1], moves[k],
            [&](double x, double y, double z) { s.stamp(x, y, z, radius); });
    }
  };
  carve(in, input_.moves);
  // The break is no move: the output's path continues through it.
  std::vector<Move> path;
  for (const Move& m : output_.moves) {
    if (!is_break(m)) path.push_back(m);
  }
  carve(out, path);
  // A cell carved deeper by one toolpath has a cell carved as deep by the
  // other within one sampling step.
  constexpr double tolerance = 0.05;
  const auto matched = [&](const Stock& other, int i, int j, double depth) {
    bool found = false;
    other.disc(other.cx(i), other.cy(j), sampling,
               [&](int a, int b) { found = found || other.at(a, b) <= depth + tolerance; });
    return found;
  };
  int unmatched = 0, carved = 0;
  for (int j = 0; j < in.ny() && unmatched < 10; ++j) {
    for (int i = 0; i < in.nx() && unmatched < 10; ++i) {
      carved += in.at(i, j) < -0.5;
      if (out.at(i, j) < in.at(i, j) - tolerance && !matched(in, i, j, out.at(i, j))) {
        ++unmatched;
        ADD_FAILURE() << "the output alone carves " << in.cx(i) << " " << in.cy(j) << " to "
                      << out.at(i, j);
      }
      if (in.at(i, j) < out.at(i, j) - tolerance && !matched(out, i, j, in.at(i, j))) {
        ++unmatched;
        ADD_FAILURE() << "the output leaves " << in.cx(i) << " " << in.cy(j) << " at "
                      << out.at(i, j) << ", the input carves it to " << in.at(i, j);
      }
    }
  }
  EXPECT_GT(carved, 10000);
}

}  // namespace
