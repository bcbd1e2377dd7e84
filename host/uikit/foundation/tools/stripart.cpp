// Build step: turns an ASCII-art table of image strips into the .bmp files a
// resource script compiles (or a test loads), one file per strip.
//
//   stripart TABLE OUTDIR
//
// A strip starts with "strip NAME DEPTH CELLS CX CY" (DEPTH 4, 24 or 32)
// followed by CY rows of CELLS x CX characters; the file is OUTDIR/NAME.bmp.
// Characters: '.' the transparent magenta (fully transparent black at 32
// bits), '#' black, 'g' dark grey 808080, 'l' light grey C0C0C0, 'o' white,
// 'r' dark red, 'R' red, 'b' dark blue, 'B' blue, 'y' yellow, 'G' green; at
// 32 bits the digits '1' to '9' are the colour (200, 100, 40) with alpha
// 16 x digit. 4-bit strips use the 16 standard colours as their table.
// Lines starting with '#' and a space, and empty lines between strips, are
// comments. A row of the wrong length, an unknown character or a missing row
// is an error naming the line, so a mistyped table stops the build.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

const Rgba kVga[16] = {{0, 0, 0, 255},       {128, 0, 0, 255},   {0, 128, 0, 255},   {128, 128, 0, 255},
                       {0, 0, 128, 255},     {128, 0, 128, 255}, {0, 128, 128, 255}, {192, 192, 192, 255},
                       {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},   {255, 255, 0, 255},
                       {0, 0, 255, 255},     {255, 0, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};

// The palette index of a character, -1 when it names no colour.
int VgaIndex(char c) {
  switch (c) {
    case '.': return 13;
    case '#': return 0;
    case 'g': return 8;
    case 'l': return 7;
    case 'o': return 15;
    case 'r': return 1;
    case 'R': return 9;
    case 'b': return 4;
    case 'B': return 12;
    case 'y': return 11;
    case 'G': return 10;
    default: return -1;
  }
}

bool Colour(char c, int depth, Rgba& out) {
  if (depth == 32 && c == '.') {
    out = {0, 0, 0, 0};
    return true;
  }
  if (depth == 32 && c >= '1' && c <= '9') {
    out = {200, 100, 40, static_cast<uint8_t>(16 * (c - '0'))};
    return true;
  }
  int i = VgaIndex(c);
  if (i < 0) return false;
  out = kVga[i];
  return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> Bitmap(const std::vector<std::string>& rows, int depth) {
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  const int stride = ((w * depth + 31) / 32) * 4;
  const int colours = depth == 4 ? 16 : 0;
  std::vector<uint8_t> out;
  const uint32_t bitsAt = 14 + 40 + 4 * colours;
  out.push_back('B');
  out.push_back('M');
  Put32(out, bitsAt + stride * h);
  Put32(out, 0);
  Put32(out, bitsAt);
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);  // bottom-up
  Put16(out, 1);
  Put16(out, depth);
  Put32(out, 0);
  Put32(out, stride * h);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    out.push_back(kVga[i].b);
    out.push_back(kVga[i].g);
    out.push_back(kVga[i].r);
    out.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const char c = rows[y][x];
      if (depth == 4) {
        const int i = VgaIndex(c);
        row[x / 2] |= static_cast<uint8_t>(x % 2 ? i : i << 4);
        continue;
      }
      Rgba p{};
      Colour(c, depth, p);
      const int bpp = depth / 8;
      row[x * bpp] = p.b;
      row[x * bpp + 1] = p.g;
      row[x * bpp + 2] = p.r;
      if (bpp == 4) row[x * bpp + 3] = p.a;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": error: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: stripart TABLE OUTDIR\n";
    return 2;
  }
  const std::string table = argv[1];
  std::ifstream in(table);
  if (!in) return Fail(table, "cannot read the table");
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = table + ":" + std::to_string(lineNo);
    if (line.empty() || line.rfind("# ", 0) == 0 || line == "#") continue;
    std::istringstream head(line);
    std::string word, name;
    int depth = 0, cells = 0, cx = 0, cy = 0;
    if (!(head >> word >> name >> depth >> cells >> cx >> cy) || word != "strip")
      return Fail(where, "expected \"strip NAME DEPTH CELLS CX CY\"");
    if ((depth != 4 && depth != 24 && depth != 32) || cells <= 0 || cx <= 0 || cy <= 0 || cells * cx > 4096 ||
        cy > 256)
      return Fail(where, "unsupported strip shape");
    std::vector<std::string> rows;
    for (int y = 0; y < cy; ++y) {
      if (!std::getline(in, line)) return Fail(where, "the strip ends after " + std::to_string(y) + " rows");
      ++lineNo;
      const std::string at = table + ":" + std::to_string(lineNo);
      if (static_cast<int>(line.size()) != cells * cx)
        return Fail(at, "a row of " + std::to_string(line.size()) + " characters, expected " +
                            std::to_string(cells * cx));
      for (char c : line) {
        Rgba p{};
        if (!Colour(c, depth, p) || (depth == 4 && VgaIndex(c) < 0))
          return Fail(at, std::string("unknown character '") + c + "'");
      }
      rows.push_back(line);
    }
    const std::vector<uint8_t> bmp = Bitmap(rows, depth);
    const std::string path = std::string(argv[2]) + "/" + name + ".bmp";
    std::ofstream out(path, std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size())))
      return Fail(path, "cannot write");
  }
  return 0;
}
