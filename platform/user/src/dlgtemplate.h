// Compiled dialog templates (plain and extended) read into plain values.
// Kept apart from the dialog manager so the reader can be checked on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "menu_internal.h"

namespace nv::user {

struct ItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string cls;
  uint16_t clsOrd = 0;
  std::string text;
  uint16_t textOrd = 0;
  const void* data = nullptr;  // creation data: its WORD size, then the bytes (inside the template)
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;
  uint16_t menuOrd = 0;
  std::string cls;
  uint16_t clsOrd = 0;
  std::string caption;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::string face;
  std::vector<ItemTemplate> items;
};

// Reads a template of `size` bytes; false when it is damaged or cut short.
// Nothing past data + size is read. `used`, when given, gets the bytes the
// template takes (a template may be followed by other data).
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* t, size_t* used = nullptr);

}  // namespace nv::user
