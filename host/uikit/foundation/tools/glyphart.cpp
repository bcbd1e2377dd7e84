// Build step: turns an ASCII-art table of equally sized cells into the
// 24-bit bitmap a resource script compiles. '#' is black, 'g' grey, 'o'
// white, 'b' navy, 'y' yellow and '.' the background: the transparent
// magenta unless BACKGROUND (six hex digits, RRGGBB) names another; cells
// are laid out left to right in table order. DEPTH 4 writes the same
// picture with the sixteen standard colours (every colour of the table
// must be one of them).
//
//   glyphart TABLE OUTPUT.bmp CELLS SIZE [BACKGROUND [DEPTH]]
//
// Any deviation from CELLS cells of SIZE x SIZE is an error naming the line,
// so a mistyped table stops the build instead of shifting every glyph.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": error: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::cerr << "usage: glyphart TABLE OUTPUT.bmp CELLS SIZE [BACKGROUND [DEPTH]]\n";
    return 2;
  }
  const uint32_t background = argc >= 6 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 16)) : 0xFF00FFu;
  const int depth = argc == 7 ? std::atoi(argv[6]) : 24;
  if (depth != 24 && depth != 4) return Fail(argv[1], "depth must be 24 or 4");
  const std::string table = argv[1];
  const int cells = std::atoi(argv[3]);
  const int size = std::atoi(argv[4]);
  if (cells <= 0 || size <= 0) return Fail(table, "bad cell count or size");

  std::ifstream in(table);
  if (!in) return Fail(table, "cannot read");
  // rows[cell][row] = the row's text
  std::vector<std::vector<std::string>> art;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = table + ":" + std::to_string(lineNo);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comments start with "# "; art rows never hold a space.
    if (line.empty() || line == "#" || line.rfind("# ", 0) == 0) continue;
    if (line.rfind("glyph ", 0) == 0) {
      if (!art.empty() && static_cast<int>(art.back().size()) != size)
        return Fail(where, "previous cell has " + std::to_string(art.back().size()) + " rows");
      art.emplace_back();
      continue;
    }
    if (art.empty()) return Fail(where, "art before the first 'glyph' line");
    if (static_cast<int>(line.size()) != size) return Fail(where, "row is not " + std::to_string(size) + " wide");
    for (char c : line)
      if (c != '#' && c != '.' && c != 'g' && c != 'o' && c != 'b' && c != 'y')
        return Fail(where, std::string("unexpected character '") + c + "'");
    if (static_cast<int>(art.back().size()) == size) return Fail(where, "cell has too many rows");
    art.back().push_back(line);
  }
  if (!art.empty() && static_cast<int>(art.back().size()) != size) return Fail(table, "last cell is short");
  if (static_cast<int>(art.size()) != cells)
    return Fail(table, std::to_string(art.size()) + " cells, expected " + std::to_string(cells));

  const int width = cells * size, height = size;
  auto colourAt = [&](int x, int y) -> uint32_t {
    switch (art[x / size][y][x % size]) {
      case '#': return 0x000000;
      case 'g': return 0x808080;
      case 'o': return 0xFFFFFF;
      case 'b': return 0x000080;
      case 'y': return 0xFFFF00;
      default: return background;
    }
  };
  // The sixteen standard colours, RRGGBB, in their usual order.
  static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  const int paletteSize = depth == 4 ? 16 : 0;
  const int stride = ((width * depth + 31) / 32) * 4;
  const int offset = 54 + paletteSize * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // bottom-up
  Put16(out, 1);
  Put16(out, depth);
  Put32(out, 0);
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, paletteSize);
  Put32(out, 0);
  for (int i = 0; i < paletteSize; ++i) {
    out.push_back(kVga[i] & 0xFF);
    out.push_back((kVga[i] >> 8) & 0xFF);
    out.push_back((kVga[i] >> 16) & 0xFF);
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colourAt(x, y);
      if (depth == 24) {
        // Blue, green, red.
        row[x * 3] = rgb & 0xFF;
        row[x * 3 + 1] = (rgb >> 8) & 0xFF;
        row[x * 3 + 2] = (rgb >> 16) & 0xFF;
        continue;
      }
      int index = -1;
      for (int i = 0; i < 16; ++i)
        if (kVga[i] == rgb) index = i;
      if (index < 0) return Fail(table, "a colour of the table is not one of the sixteen standard colours");
      row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  std::ofstream file(argv[2], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) return Fail(argv[2], "cannot write");
  return 0;
}
