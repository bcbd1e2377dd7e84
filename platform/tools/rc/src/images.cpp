// Pictures as resources keep them: bitmaps as packed DIBs, icons and cursors
// as their whole .ico/.cur file. PNG pictures are accepted for all three.
#include <png.h>

#include <cstring>

#include "common.h"

namespace nv::rc {

namespace {

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

bool IsPng(const std::vector<uint8_t>& b) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= 8 && memcmp(b.data(), sig, 8) == 0;
}

// Width and height from the PNG header chunk.
void PngSize(const std::vector<uint8_t>& b, uint32_t* w, uint32_t* h) {
  if (b.size() < 33 || memcmp(b.data() + 12, "IHDR", 4) != 0) throw std::runtime_error("damaged PNG header");
  *w = Be32(b, 16);
  *h = Be32(b, 20);
  if (*w == 0 || *h == 0 || *w > 16384 || *h > 16384) throw std::runtime_error("unsupported PNG size");
}

std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    throw std::runtime_error(std::string("cannot read PNG: ") + image.message);
  image.format = PNG_FORMAT_BGRA;
  uint32_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || w > 16384 || h > 16384) {
    png_image_free(&image);
    throw std::runtime_error("unsupported PNG size");
  }
  size_t stride = static_cast<size_t>(w) * 4;
  Bytes b;
  b.U32(40);
  b.U32(w);
  b.U32(h);  // positive: bottom-up rows
  b.U16(1);
  b.U16(32);
  b.U32(0);  // BI_RGB
  b.U32(static_cast<uint32_t>(stride * h));
  b.U32(0);
  b.U32(0);
  b.U32(0);
  b.U32(0);
  size_t head = b.size();
  b.data.resize(head + stride * h);
  // A negative stride writes the last row first, as a bottom-up DIB wants.
  if (!png_image_finish_read(&image, nullptr, b.data.data() + head, -static_cast<png_int_32>(stride), nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG: " + why);
  }
  return std::move(b.data);
}

}  // namespace

std::vector<uint8_t> BitmapResource(const std::vector<uint8_t>& file) {
  if (IsPng(file)) return PngToDib(file);
  if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') throw std::runtime_error("not a .bmp or .png file");
  uint32_t bitsAt = Le32(file, 10), hsize = Le32(file, 14);
  if (hsize != 12 && (hsize < 40 || hsize > 124)) throw std::runtime_error("unsupported bitmap header");
  if (14 + static_cast<size_t>(hsize) > file.size() || bitsAt > file.size() || bitsAt < 14 + hsize)
    throw std::runtime_error("damaged bitmap file");
  // The packed form wants the bits right after the colour table; files may
  // leave a gap.
  uint32_t bpp = hsize == 12 ? Le16(file, 24) : Le16(file, 28);
  uint32_t compression = hsize == 12 ? 0 : Le32(file, 30);
  uint32_t used = hsize == 12 ? 0 : Le32(file, 46);
  size_t table = 0;
  if (bpp <= 8) table = (used && used <= (1u << bpp) ? used : (1u << bpp)) * (hsize == 12 ? 3u : 4u);
  if (compression == 3 && hsize == 40) table += 12;  // BI_BITFIELDS masks after the short header
  size_t head = 14 + hsize + table;
  if (head > bitsAt) head = bitsAt;  // a shorter table than the count says: keep what is there
  std::vector<uint8_t> dib(file.begin() + 14, file.begin() + static_cast<long>(head));
  dib.insert(dib.end(), file.begin() + bitsAt, file.end());
  return dib;
}

std::vector<uint8_t> IconResource(const std::vector<uint8_t>& file, bool cursor) {
  uint32_t type = cursor ? 2 : 1;
  if (IsPng(file)) {
    uint32_t w, h;
    PngSize(file, &w, &h);
    Bytes b;
    b.U16(0);
    b.U16(type);
    b.U16(1);
    b.U8(w >= 256 ? 0 : w);
    b.U8(h >= 256 ? 0 : h);
    b.U8(0);
    b.U8(0);
    b.U16(cursor ? 0 : 1);   // planes, or the hot spot's x
    b.U16(cursor ? 0 : 32);  // bits per pixel, or the hot spot's y
    b.U32(static_cast<uint32_t>(file.size()));
    b.U32(22);
    b.Raw(file);
    return std::move(b.data);
  }
  if (file.size() < 6 || Le16(file, 0) != 0 || (Le16(file, 2) != 1 && Le16(file, 2) != 2))
    throw std::runtime_error(cursor ? "not a .cur or .png file" : "not an .ico or .png file");
  if (Le16(file, 2) != type) throw std::runtime_error(cursor ? "an icon file, not a cursor" : "a cursor file, not an icon");
  uint32_t count = Le16(file, 4);
  if (count == 0 || 6 + 16 * static_cast<size_t>(count) > file.size()) throw std::runtime_error("damaged directory");
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + 16 * static_cast<size_t>(i);
    uint32_t len = Le32(file, e + 8), off = Le32(file, e + 12);
    if (off > file.size() || len > file.size() - off || len == 0) throw std::runtime_error("damaged image entry");
  }
  return file;
}

}  // namespace nv::rc
