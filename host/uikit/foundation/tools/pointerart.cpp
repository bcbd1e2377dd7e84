// Build step: turns an ASCII-art table of cursors and icons into the .cur
// and .ico files a resource script compiles, one file per entry.
//
//   pointerart TABLE OUTDIR
//
// An entry starts with "cursor ID NAME SIZE HOTX HOTY" or "icon ID NAME SIZE"
// followed by SIZE rows of SIZE characters; the file is OUTDIR/cursor_ID.cur
// or OUTDIR/icon_ID.ico. Characters: '.' transparent, '#' black, 'o' white,
// 'g' grey, 'l' light grey, 'b' dark blue, 'y' yellow. Lines starting with
// '#' followed by a space, and empty lines between entries, are comments.
// Any row of the wrong length, unknown character or missing row is an error
// naming the line, so a mistyped table stops the build.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(v & 0xFF); }
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Entry {
  bool cursor = false;
  int id = 0, size = 0, hotX = 0, hotY = 0;
  std::string name;
  std::vector<std::string> rows;
  int line = 0;
};

// Blue, green, red, alpha of a table character; false for an unknown one.
bool Colour(char c, uint8_t bgra[4]) {
  auto set = [&](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    bgra[0] = b, bgra[1] = g, bgra[2] = r, bgra[3] = a;
    return true;
  };
  switch (c) {
    case '.': return set(0, 0, 0, 0);
    case '#': return set(0, 0, 0, 255);
    case 'o': return set(255, 255, 255, 255);
    case 'g': return set(128, 128, 128, 255);
    case 'l': return set(192, 192, 192, 255);
    case 'b': return set(0, 0, 128, 255);
    case 'y': return set(255, 255, 0, 255);
    default: return false;
  }
}

// One image of a .cur or .ico file: a 32-bit bottom-up DIB of double height
// followed by its one-bit mask (set where transparent).
std::vector<uint8_t> Image(const Entry& e) {
  const int n = e.size;
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, n);
  Put32(out, 2 * n);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  const int maskStride = ((n + 31) / 32) * 4;
  Put32(out, static_cast<uint32_t>(n * n * 4 + maskStride * n));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; ++x) {
      uint8_t bgra[4];
      Colour(e.rows[y][x], bgra);
      out.insert(out.end(), bgra, bgra + 4);
    }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < n; ++x)
      if (e.rows[y][x] == '.') row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> File(const Entry& e) {
  const std::vector<uint8_t> image = Image(e);
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, e.cursor ? 2 : 1);
  Put16(out, 1);
  Put8(out, e.size >= 256 ? 0 : e.size);
  Put8(out, e.size >= 256 ? 0 : e.size);
  Put8(out, 0);
  Put8(out, 0);
  Put16(out, e.cursor ? e.hotX : 1);   // hot spot, or planes
  Put16(out, e.cursor ? e.hotY : 32);  // hot spot, or bits per pixel
  Put32(out, static_cast<uint32_t>(image.size()));
  Put32(out, 22);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": error: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pointerart TABLE OUTDIR\n";
    return 2;
  }
  const std::string table = argv[1], outDir = argv[2];
  std::ifstream in(table);
  if (!in) return Fail(table, "cannot read the table");

  std::vector<Entry> entries;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const std::string where = table + ":" + std::to_string(line);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Entry* open = entries.empty() || static_cast<int>(entries.back().rows.size()) == entries.back().size
                      ? nullptr
                      : &entries.back();
    if (open) {
      if (static_cast<int>(text.size()) != open->size)
        return Fail(where, "a row of " + std::to_string(text.size()) + " characters, not " +
                               std::to_string(open->size));
      for (char c : text) {
        uint8_t bgra[4];
        if (!Colour(c, bgra)) return Fail(where, std::string("unknown character '") + c + "'");
      }
      open->rows.push_back(text);
      continue;
    }
    if (text.empty() || text.rfind("# ", 0) == 0 || text == "#") continue;
    std::istringstream words(text);
    std::string kind;
    Entry e;
    e.line = line;
    words >> kind >> e.id >> e.name >> e.size;
    if (kind != "cursor" && kind != "icon") return Fail(where, "expected 'cursor' or 'icon'");
    e.cursor = kind == "cursor";
    if (e.cursor) words >> e.hotX >> e.hotY;
    if (!words || e.size <= 0 || e.size > 64 || e.hotX < 0 || e.hotY < 0 || e.hotX >= e.size || e.hotY >= e.size)
      return Fail(where, "a bad entry header");
    entries.push_back(e);
  }
  if (!entries.empty() && static_cast<int>(entries.back().rows.size()) != entries.back().size)
    return Fail(table + ":" + std::to_string(entries.back().line), "the picture ends early");

  for (const Entry& e : entries) {
    const std::string path =
        outDir + "/" + (e.cursor ? "cursor_" : "icon_") + std::to_string(e.id) + (e.cursor ? ".cur" : ".ico");
    const std::vector<uint8_t> bytes = File(e);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Fail(path, "cannot write");
  }
  return 0;
}
