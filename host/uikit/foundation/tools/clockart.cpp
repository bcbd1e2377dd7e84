// Build step: draws the planner's clock pictures as monochrome bitmaps.
//
//   clockart FACES.bmp HANDS.bmp
//
// FACES: 48 faces of 15 x 15, two per hour of the day (the hour hand at the
// hour and half-way to the next), light faces with a dark rim and hand for
// the hours 0 to 11, dark faces with a light hand for 12 to 23; white
// around the disc. HANDS: 24 minute hands of 15 x 15 at 0, 5, ... 55
// minutes, first dark on white (laid over light faces with AND), then light
// on dark (laid over dark faces with OR).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int kSize = 15;
constexpr double kPi = 3.14159265358979323846;

// One monochrome strip, true = white.
struct Strip {
  int width;
  std::vector<bool> px;
  explicit Strip(int w) : width(w), px(static_cast<size_t>(w) * kSize, true) {}
  void Set(int x, int y, bool white) {
    if (x >= 0 && x < width && y >= 0 && y < kSize) px[static_cast<size_t>(y) * width + x] = white;
  }
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Write(const Strip& s, const char* path) {
  const uint32_t stride = ((static_cast<uint32_t>(s.width) + 31) / 32) * 4;
  const uint32_t imageSize = stride * kSize;
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + imageSize);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(s.width));
  Put32(out, kSize);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 2);
  Put32(out, 2);
  Put32(out, 0x00000000);  // index 0 black
  Put32(out, 0x00FFFFFF);  // index 1 white
  for (int y = kSize - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < s.width; ++x)
      if (s.px[static_cast<size_t>(y) * s.width + x]) row[static_cast<size_t>(x / 8)] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

// A hand from the centre of cell `cell` at `angle` (0 = twelve o'clock,
// clockwise, in turns) of `length` pixels.
void Hand(Strip& s, int cell, double turns, double length, bool white) {
  const double cx = cell * kSize + 7.0, cy = 7.0;
  for (double t = 0; t <= length; t += 0.25) {
    const int x = static_cast<int>(std::lround(cx + t * std::sin(turns * 2 * kPi)));
    const int y = static_cast<int>(std::lround(cy - t * std::cos(turns * 2 * kPi)));
    s.Set(x, y, white);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: clockart FACES.bmp HANDS.bmp\n";
    return 2;
  }
  Strip faces(48 * kSize);
  for (int face = 0; face < 48; ++face) {
    const int hour = face / 2;
    const bool pm = hour > 11;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = std::hypot(x - 7.0, y - 7.0);
        if (d <= 7.2) faces.Set(face * kSize + x, y, d > 6.2 ? false : !pm);
      }
    const double turns = ((hour % 12) + (face % 2 ? 0.5 : 0.0)) / 12.0;
    Hand(faces, face, turns, 3.5, pm);
  }
  Strip hands(24 * kSize);
  for (int i = 0; i < 24; ++i) {
    const bool light = i >= 12;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) hands.Set(i * kSize + x, y, !light);
    Hand(hands, i, (i % 12) / 12.0, 5.5, light);
  }
  if (!Write(faces, argv[1]) || !Write(hands, argv[2])) {
    std::cerr << "clockart: cannot write the bitmaps\n";
    return 1;
  }
  return 0;
}
