#include "drillpath/toolz2.h"

#include "drillpath/inibase.h"
#include "partdata/unitview.h"

namespace zmt::drill {

void outinit2(const float& a, const float& b) {
  WindowedBase& w = windowed_base();
  w.factor = data::unitscale();
  w.a = a;
  w.b = b;
}

}  // namespace zmt::drill
