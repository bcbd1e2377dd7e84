// Build step: turns an ASCII-art table of equally sized cells into the
// 24-bit bitmap a resource script compiles. '#' is black, 'g' grey, 'o'
// white and '.' the background: the transparent magenta unless BACKGROUND
// (six hex digits, RRGGBB) names another; cells are laid out left to right
// in table order.
//
//   glyphart TABLE OUTPUT.bmp CELLS SIZE [BACKGROUND]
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
  if (argc != 5 && argc != 6) {
    std::cerr << "usage: glyphart TABLE OUTPUT.bmp CELLS SIZE [BACKGROUND]\n";
    return 2;
  }
  const uint32_t background = argc == 6 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 16)) : 0xFF00FFu;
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
      if (c != '#' && c != '.' && c != 'g' && c != 'o')
        return Fail(where, std::string("unexpected character '") + c + "'");
    if (static_cast<int>(art.back().size()) == size) return Fail(where, "cell has too many rows");
    art.back().push_back(line);
  }
  if (!art.empty() && static_cast<int>(art.back().size()) != size) return Fail(table, "last cell is short");
  if (static_cast<int>(art.size()) != cells)
    return Fail(table, std::to_string(art.size()) + " cells, expected " + std::to_string(cells));

  const int width = cells * size, height = size;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + stride * height);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    int written = 0;
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = background;
      switch (art[x / size][y][x % size]) {
        case '#': rgb = 0x000000; break;
        case 'g': rgb = 0x808080; break;
        case 'o': rgb = 0xFFFFFF; break;
        default: break;
      }
      // Blue, green, red.
      out.push_back(rgb & 0xFF);
      out.push_back((rgb >> 8) & 0xFF);
      out.push_back((rgb >> 16) & 0xFF);
      written += 3;
    }
    for (; written < stride; ++written) out.push_back(0);
  }
  std::ofstream file(argv[2], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) return Fail(argv[2], "cannot write");
  return 0;
}
