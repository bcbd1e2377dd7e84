// Fuzz entry for pictures loaded from files (BMP, PNG, ICO; byte 0 picks how
// the file is asked for). Whatever loads describes itself consistently, and a
// small file never yields a large picture: no format packs more than a few
// thousand pixels into one byte (PNG's deflate at 1 bit a pixel is the
// densest), so a size beyond that is taken from a header the data does not
// back, and would cost its memory for nothing.
#include <unistd.h>

#include <win32.h>

#include <fstream>
#include <string>

#include "fuzz_check.h"

namespace {

constexpr unsigned long long kPixelsPerByte = 8 * 1100;

void CheckBitmap(HBITMAP bm, size_t fileSize) {
  BITMAP info{};
  NV_FUZZ_CHECK(GetObject(bm, sizeof info, &info) == sizeof info);
  NV_FUZZ_CHECK(info.bmWidth > 0 && info.bmHeight > 0);
  const unsigned long long pixels = static_cast<unsigned long long>(info.bmWidth) * info.bmHeight;
  NV_FUZZ_CHECK(pixels <= kPixelsPerByte * fileSize + 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = "/tmp/nv-image-fuzz-" + std::to_string(getpid());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const bool icon = data[0] & 1;
  const UINT flags = LR_LOADFROMFILE | ((data[0] & 2) ? LR_CREATEDIBSECTION : 0) | ((data[0] & 4) ? LR_DEFAULTSIZE : 0);
  HANDLE h = LoadImage(nullptr, path.c_str(), icon ? IMAGE_ICON : IMAGE_BITMAP, 0, 0, flags);
  unlink(path.c_str());
  if (h == nullptr) return 0;
  if (icon) {
    ICONINFO ii{};
    NV_FUZZ_CHECK(GetIconInfo(static_cast<HICON>(h), &ii));
    if (ii.hbmColor) CheckBitmap(ii.hbmColor, size - 1);
    if (ii.hbmMask) CheckBitmap(ii.hbmMask, size - 1);
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    DestroyIcon(static_cast<HICON>(h));
  } else {
    CheckBitmap(static_cast<HBITMAP>(h), size - 1);
    DeleteObject(h);
  }
  return 0;
}
