// Fuzz entry for the command manager's saved menu settings: the two values
// (commands shown without an image, and the user images of menu items) as
// the registry holds them. The first two bytes give the length of the first
// value, the rest is the second. Whatever the bytes, LoadState either fails
// (the list then holds what the first value gave, if anything, and the
// images are as they were) or reads both, and then what it saves reads back
// as the same settings.
#include <mfc.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "kitcommandmanager.h"
#include "kitregistry.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Fuzz\\CommandManager\\";

class Manager : public CKitCommandManager {
 public:
  std::string Describe() const {
    std::string out;
    for (POSITION pos = m_lstCommandsWithoutImages.GetHeadPosition(); pos;)
      out += std::to_string(m_lstCommandsWithoutImages.GetNext(pos)) + ",";
    return out + "|" + Images();
  }
  std::string Images() const {
    std::string out;
    std::map<UINT, int> images;
    for (POSITION pos = m_mapMenuUserImages.GetStartPosition(); pos;) {
      UINT cmd = 0;
      int image = 0;
      m_mapMenuUserImages.GetNextAssoc(pos, cmd, image);
      images[cmd] = image;
    }
    for (const auto& [cmd, image] : images) out += std::to_string(cmd) + "=" + std::to_string(image) + ",";
    return out;
  }
  void Reset() {
    CleanUp();
    EnableMenuItemImage(5, FALSE);
    EnableMenuItemImage(7, FALSE);
    EnableMenuItemImage(9, TRUE, 2);
  }
};

void WriteValue(LPCTSTR name, const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  NV_FUZZ_CHECK(reg.CreateKey(MakeRegistryPath("ZIDToolBars", kProfile) + "ZIDCommandManager"));
  NV_FUZZ_CHECK(reg.Write(name, const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t first = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  WriteValue("CommandsWithoutImages", data + 2, first);
  WriteValue("MenuUserImages", data + 2 + first, size - 2 - first);
  Manager manager;
  manager.Reset();
  const std::string before = manager.Images();
  if (!manager.LoadState(kProfile)) {
    NV_FUZZ_CHECK(manager.Images() == before);
    return 0;
  }
  const std::string loaded = manager.Describe();
  NV_FUZZ_CHECK(manager.SaveState(kProfile));
  NV_FUZZ_CHECK(manager.LoadState(kProfile));
  NV_FUZZ_CHECK(manager.Describe() == loaded);
  return 0;
}
