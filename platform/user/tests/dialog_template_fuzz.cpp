// Fuzz entry for compiled dialog templates. The bytes are a template given
// with its exact size, so a read past its end is a finding. When it reads,
// what it reports must hold together: the template takes `used` bytes, and
// those bytes alone read the same, as do they followed by other data, while
// one byte less does not read at all. Every item's creation data lies inside
// the template, and there are as many items as the header says.
#include <cstring>
#include <vector>

#include "../src/dlgtemplate.h"
#include "fuzz_check.h"

namespace {

using nv::user::DialogTemplate;
using nv::user::ItemTemplate;

bool Parse(const std::vector<uint8_t>& bytes, DialogTemplate* t, size_t* used) {
  return nv::user::ParseDialogTemplate(bytes.data(), bytes.size(), t, used);
}

// Where an item's creation data starts, as an offset into its template.
size_t DataOffset(const ItemTemplate& it, const std::vector<uint8_t>& bytes) {
  return it.data ? static_cast<size_t>(static_cast<const uint8_t*>(it.data) - bytes.data()) : SIZE_MAX;
}

bool SameItems(const DialogTemplate& a, const std::vector<uint8_t>& abytes, const DialogTemplate& b,
               const std::vector<uint8_t>& bbytes) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const ItemTemplate& x = a.items[i];
    const ItemTemplate& y = b.items[i];
    if (x.style != y.style || x.exStyle != y.exStyle || x.x != y.x || x.y != y.y || x.cx != y.cx ||
        x.cy != y.cy || x.id != y.id || x.cls != y.cls || x.clsOrd != y.clsOrd || x.text != y.text ||
        x.textOrd != y.textOrd || DataOffset(x, abytes) != DataOffset(y, bbytes))
      return false;
  }
  return true;
}

bool Same(const DialogTemplate& a, const std::vector<uint8_t>& abytes, const DialogTemplate& b,
          const std::vector<uint8_t>& bbytes) {
  return a.style == b.style && a.exStyle == b.exStyle && a.x == b.x && a.y == b.y && a.cx == b.cx &&
         a.cy == b.cy && a.menu == b.menu && a.menuOrd == b.menuOrd && a.cls == b.cls && a.clsOrd == b.clsOrd &&
         a.caption == b.caption && a.pointSize == b.pointSize && a.weight == b.weight && a.italic == b.italic &&
         a.charset == b.charset && a.face == b.face && SameItems(a, abytes, b, bbytes);
}

// The item count of the header, read independently of the reader.
size_t DeclaredCount(const std::vector<uint8_t>& bytes) {
  const bool ex = bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
  const size_t at = ex ? 16 : 8;
  return bytes[at] | bytes[at + 1] << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> exact(data, data + size);
  DialogTemplate t;
  size_t used = 0;
  if (!Parse(exact, &t, &used)) return 0;

  NV_FUZZ_CHECK(used > 0 && used <= size);
  NV_FUZZ_CHECK(t.items.size() == DeclaredCount(exact));
  for (const ItemTemplate& it : t.items) {
    if (!it.data) continue;
    const size_t at = DataOffset(it, exact);
    // The size word and the bytes it counts.
    NV_FUZZ_CHECK(at + 2 <= used);
    const size_t n = exact[at] | exact[at + 1] << 8;
    NV_FUZZ_CHECK(n > 0 && at + 2 + n <= used);
  }

  const std::vector<uint8_t> alone(exact.begin(), exact.begin() + static_cast<long>(used));
  DialogTemplate t2;
  size_t used2 = 0;
  NV_FUZZ_CHECK(Parse(alone, &t2, &used2));
  NV_FUZZ_CHECK(used2 == used && Same(t, exact, t2, alone));

  std::vector<uint8_t> followed(alone);
  followed.insert(followed.end(), 64, 0xA5);
  DialogTemplate t3;
  size_t used3 = 0;
  NV_FUZZ_CHECK(Parse(followed, &t3, &used3));
  NV_FUZZ_CHECK(used3 == used && Same(t, exact, t3, followed));

  const std::vector<uint8_t> shorter(alone.begin(), alone.end() - 1);
  DialogTemplate t4;
  NV_FUZZ_CHECK(!Parse(shorter, &t4, nullptr));
  return 0;
}
