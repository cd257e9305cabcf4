/*
 * Runs a console dialogue that prints the stock heights about a given point, cuts there and dumps
 * the grid around it. The cut goes into the same stock grid that the queries read, so later rounds
 * meet the stock as earlier ones left it.
 */
#include "airtrim/probe.h"

#include "airtrim/say.h"
#include "airtrim/toolprofile.h"
#include "partdata/toolpath.h"
#include "platform/recio.h"
#include "stockgeom/zbuffer.h"

namespace zmt::air {
namespace rio = platform::rio;
namespace {

constexpr float end_of_probe = 99998.0f;

// The grid about (x, y) over a square of half-side h.
void dump_square(const char* path, float x, float y, float h) {
  zbuf1_dump_res_window(path, x - h, x + h, y - h, y + h, 3, data::move_cut);
}

}  // namespace

void probe_stock(const TrimSetup& setup) {
  for (;;) {
    say("rayon: ", setup.radius);
    say(" ### ");
    say("entrer x  y z: ");
    float x = 0.0f, y = 0.0f, unused = 0.0f;
    // The third number is read but not used: the height of the cut comes from the stock below.
    if (rio::read_free(rio::console, {&x, &y, &unused}) != rio::Io::ok || x > end_of_probe) return;
    // The profiles' height shifts are left out here.
    say(" zmoins: ", zbuf_stock_under_tool(x, y, setup.air));
    say(" zmoins: ", zbuf_stock_under_tool(x, y, setup.cut));
    say(" zplus: ", zbuf_stock_under_tool(x, y, setup.clear));
    say(" zmax: ", geom::zbuf_max_in_disc(x, y, setup.radius));
    say("rayon: ");
    float r = 0.0f;
    if (rio::read_free(rio::console, {&r}) != rio::Io::ok) return;
    const float z = geom::zbuf_max_in_disc(x, y, r);
    say(" zmax: ", z);
    // The cut precedes both dumps, so they show the grid after it.
    cut_stock_at(setup, {x, y, z});
    dump_square("mat.res", x, y, setup.radius);
    dump_square("ray.res", x, y, r);
  }
}

}  // namespace zmt::air
