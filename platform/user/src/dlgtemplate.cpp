// The reader of compiled templates: the little-endian reader's strings, shared
// with menus, and the dialog template layout.
#include "dlgtemplate.h"

#include <win/utf.h>

namespace nv::user {

std::string TemplateReader::String() {
  std::u16string text;
  for (;;) {
    uint16_t u = Word();
    if (!ok_ || u == 0) break;
    text += static_cast<char16_t>(u);
  }
  return nv::utf::Utf16ToUtf8(text);
}

std::string TemplateReader::StringOrOrdinal(uint16_t* ord) {
  *ord = 0;
  if (!Need(2)) return {};
  uint16_t first = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
  if (first == 0) {
    pos_ += 2;
    return {};
  }
  if (first == 0xFFFF) {
    pos_ += 2;
    *ord = Word();
    return {};
  }
  return String();
}

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* t, size_t* used) {
  TemplateReader r(data, size);
  uint16_t ver = r.Word();
  uint16_t sig = r.Word();
  const bool ex = ver == 1 && sig == 0xFFFF;
  WORD count;
  if (ex) {
    r.Dword();  // help id
    t->exStyle = r.Dword();
    t->style = r.Dword();
  } else {
    r.Seek(0);
    t->style = r.Dword();
    t->exStyle = r.Dword();
  }
  count = r.Word();
  t->x = r.Short();
  t->y = r.Short();
  t->cx = r.Short();
  t->cy = r.Short();
  t->menu = r.StringOrOrdinal(&t->menuOrd);
  t->cls = r.StringOrOrdinal(&t->clsOrd);
  t->caption = r.String();
  if (t->style & DS_SETFONT) {
    t->pointSize = r.Word();
    if (ex) {
      t->weight = r.Word();
      WORD w = r.Word();  // italic in the low byte, the character set in the high byte
      t->italic = static_cast<BYTE>(w & 0xFF);
      t->charset = static_cast<BYTE>(w >> 8);
    }
    t->face = r.String();
  }
  if (!r.ok()) return false;
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword();
    ItemTemplate it;
    if (ex) {
      r.Dword();  // help id
      it.exStyle = r.Dword();
      it.style = r.Dword();
    } else {
      it.style = r.Dword();
      it.exStyle = r.Dword();
    }
    it.x = r.Short();
    it.y = r.Short();
    it.cx = r.Short();
    it.cy = r.Short();
    it.id = ex ? r.Dword() : r.Word();
    it.cls = r.StringOrOrdinal(&it.clsOrd);
    it.text = r.StringOrOrdinal(&it.textOrd);
    size_t extraAt = r.pos();
    WORD extra = r.Word();
    if (!r.ok()) return false;
    if (extra) {
      // The count is the data's size; older templates count the size word too.
      size_t bytes = extra;
      if (bytes > r.size() - r.pos()) return false;
      it.data = r.at(extraAt);
      r.Skip(bytes);
    }
    if (!r.ok()) return false;
    t->items.push_back(it);
  }
  if (used) *used = r.pos();
  return true;
}

}  // namespace nv::user
