// Conversion between 32-bit working pixels and the packed formats of DIBs and files.
#pragma once
#include "gdi_internal.h"

namespace nv::gdi {

struct PixelFormat {
  int bpp = 32;
  const RGBQUAD* colors = nullptr;  // palette for 1, 4 and 8 bits
  int ncolors = 0;
  DWORD masks[3] = {0, 0, 0};  // BI_BITFIELDS; zero = the default layout
};

inline uint32_t quadToPixel(const RGBQUAD& q) {
  return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

const RGBQUAD* defaultPalette(int bpp);
uint32_t nearestIndex(const RGBQUAD* pal, int n, uint32_t pixel);
void decodeRow(const uint8_t* src, const PixelFormat& f, int w, uint32_t* dst);
void encodeRow(const uint32_t* src, const PixelFormat& f, int w, uint8_t* dst);
size_t dibStride(int w, int bpp);
PixelFormat formatOf(const BitmapObj& b);

}  // namespace nv::gdi
