// The 32-bit top-down surfaces every display backend draws windows into.
#pragma once

#include <win/gdi.h>
#include <win/gdisurface.h>

#include <algorithm>
#include <cstdint>

namespace nv::display {

struct Dib {
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int w = 0;
  int h = 0;
};

// A w x h DIB section (at least 1 x 1) filled with `fill`; empty on failure.
inline Dib MakeDib(int w, int h, uint32_t fill) {
  Dib d;
  w = std::max(w, 1);
  h = std::max(h, 1);
  d.bitmap = NvGdiCreateDib32(w, h, &d.bits);
  if (!d.bitmap) return Dib{};
  d.w = w;
  d.h = h;
  std::fill_n(d.bits, static_cast<size_t>(w) * static_cast<size_t>(h), fill);
  return d;
}

}  // namespace nv::display
