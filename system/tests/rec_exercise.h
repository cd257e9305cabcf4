// Reads everything a damaged record file offers through every kind of call
// and writes to it: shared by the damaged-file tests and the fuzz target of
// the record files, which must see it end cleanly.
#pragma once

#include <cstdint>
#include <string>

#include "system/recfile.h"
#include "system/recformat.h"
#include "system/recvalue.h"

namespace zmt::sys::rectest {

inline void exercise(const std::string& path, bool sequential, const std::string& layout) {
  int error = 0;
  int number = 0;
  for (int mode : {1, 3}) {
    number = 0;
    error = 0;
    if (sequential) {
      fbopens(number, path, mode, error);
    } else {
      fbopend(number, path, mode, layout, error);
    }
    if (error != 0) continue;
    for (int record = 1; record <= 20; ++record) {
      if (sequential) {
        fb_seek_record(number, record, error);
        int size = 0;
        fb_record_size(number, record, size);
        fbreadnext(number, error);
      } else {
        fbreadrec(number, record, error);
      }
      std::int32_t i = 0;
      std::int16_t w = 0;
      float r[3] = {};
      double d = 0;
      std::string s(8, ' ');
      char c[2] = {};
      for (int k = 0; k < 3; ++k) {
        fbgetl(i);
        fbgetc(c);
        fbgetw(w);
        fbgeti(i);
        fbgetar(r);
        fbgetr(r[0]);
        fbgetd(d);
        fbgets(s);
        fbgetac(c);
      }
    }
    if (mode == 3) {
      if (sequential) {
        fb_seek_end(number, error);
        int record = 0;
        const std::int32_t value = 1;
        fb_write_fields(number, record, "001I ", error, &value);
        fbwritenext(number, error);
        fbputi(value);
      } else {
        fbwriterec(number, 3, error);
        fbputr(1.0f);
      }
    }
    fbclose(number);
  }
}

}  // namespace zmt::sys::rectest
