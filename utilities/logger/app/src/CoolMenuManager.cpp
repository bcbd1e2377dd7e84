#include "logger/CoolMenuManager.h"

#include <win/resource.h>

#include <algorithm>
#include <cctype>
#include <cstring>

CCoolMenuManager::CCoolMenuManager() = default;
CCoolMenuManager::~CCoolMenuManager() = default;

bool CCoolMenuManager::AddToolbarImages(UINT id) {
  HINSTANCE module = AfxGetResourceHandle();
  HBITMAP bitmap = ::LoadBitmap(module, MAKEINTRESOURCE(id));
  if (!bitmap) return false;
  HRSRC found = ::FindResource(module, MAKEINTRESOURCE(id), RT_TOOLBAR);
  const BYTE* data = found ? static_cast<const BYTE*>(::LockResource(::LoadResource(module, found))) : nullptr;
  const DWORD size = found ? ::SizeofResource(module, found) : 0;
  auto word = [&](size_t i) { return static_cast<WORD>(data[2 * i] | data[2 * i + 1] << 8); };
  if (!data || size < 8 || size < 8u + 2u * word(3)) {
    ::DeleteObject(bitmap);
    return false;
  }
  const CSize image(word(1), word(2));
  if (m_imageSize.cx == 0) {
    m_imageSize = image;
    m_images.Create(image.cx, image.cy, ILC_COLOR24 | ILC_MASK, 0, 10);
  } else if (image != m_imageSize) {
    ::DeleteObject(bitmap);
    return false;
  }
  CBitmap bmp;
  bmp.Attach(bitmap);
  int next = m_images.GetImageCount();
  m_images.Add(&bmp, ::GetSysColor(COLOR_BTNFACE));
  // The pictures are drawn on the light gray of a button's face.
  for (WORD i = 0; i < word(3); ++i) {
    const UINT command = word(4 + i);
    if (command == 0) continue;
    m_imageOf.emplace(command, next);  // the first toolbar that shows a command gives its image
    ++next;
  }
  m_loaded.push_back(id);
  return true;
}

void CCoolMenuManager::AddToolbarImagesList(const UINT* ids, int count) {
  for (int i = 0; i < count; ++i) AddToolbarImages(ids[i]);
}

void CCoolMenuManager::ReloadImages() {
  std::vector<UINT> ids;
  ids.swap(m_loaded);
  m_images.DeleteImageList();
  m_imageOf.clear();
  m_imageSize = CSize(0, 0);
  m_indexed = nullptr;
  m_keysOf.clear();
  for (UINT id : ids) AddToolbarImages(id);
}

int CCoolMenuManager::ImageOf(UINT command) const {
  auto it = m_imageOf.find(command);
  return it == m_imageOf.end() ? -1 : it->second;
}

void CCoolMenuManager::IndexAccelerators(HACCEL table) {
  m_indexed = table;
  m_keysOf.clear();
  int count = table ? ::CopyAcceleratorTable(table, nullptr, 0) : 0;
  std::vector<ACCEL> entries(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) ::CopyAcceleratorTable(table, entries.data(), count);
  // Each command lists its entries from the last in the table to the first.
  for (const ACCEL& a : entries) {
    auto& keys = m_keysOf[a.cmd];
    keys.insert(keys.begin(), Key{a.fVirt, a.key});
  }
}

std::string CCoolMenuManager::KeyName(const Key& k) {
  if (!(k.flags & FVIRTKEY)) return std::string(1, static_cast<char>(k.key));
  UINT scan = ::MapVirtualKey(k.key, 0);
  LONG lParam = static_cast<LONG>(scan << 16);
  // Page Up to Delete sit on the extended keys.
  if (k.key >= 33 && k.key <= 46) lParam |= 1 << 24;
  char name[64] = "";
  int n = ::GetKeyNameText(lParam, name, sizeof name);
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string CCoolMenuManager::AppendKeyText(std::string text, UINT command) const {
  if (m_keyTexts == kNoKeys) return text;
  size_t tab = text.find('\t');
  if (tab != std::string::npos && tab > 0) {
    if (m_keyTexts == kAddKeys) return text;
    text.erase(tab);
  }
  auto it = m_keysOf.find(command);
  if (it == m_keysOf.end()) return text;
  bool first = true;
  for (const Key& k : it->second) {
    text += first ? "\t" : ", ";
    first = false;
    if (k.flags & FALT) text += "Alt+";
    if (k.flags & FCONTROL) text += "Ctrl+";
    if (k.flags & FSHIFT) text += "Shift+";
    text += KeyName(k);
  }
  return text;
}

OwnerDrawItemData* CCoolMenuManager::TakeRecord() {
  for (auto& r : m_pool)
    if (!r->inUse) {
      r->inUse = true;
      return r.get();
    }
  m_pool.push_back(std::make_unique<OwnerDrawItemData>());
  m_pool.back()->inUse = true;
  return m_pool.back().get();
}

void CCoolMenuManager::GiveBack(OwnerDrawItemData* record) {
  record->text.clear();
  record->inUse = false;
}

OwnerDrawItemData* CCoolMenuManager::Record(ULONG_PTR data) const {
  for (const auto& r : m_pool)
    if (reinterpret_cast<ULONG_PTR>(r.get()) == data && r->inUse) return r.get();
  return nullptr;
}

void CCoolMenuManager::SetOwnerDraw(HMENU menu, bool systemMenu, bool convert) {
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[257] = "";
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
    mii.dwTypeData = text;
    mii.cch = sizeof text - 1;
    if (!::GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &mii)) continue;
    OwnerDrawItemData* record = Record(mii.dwItemData);
    if (mii.dwItemData && !record) continue;  // someone else's item
    if (systemMenu && mii.wID >= 0xF000) continue;
    MENUITEMINFO set{};
    set.cbSize = sizeof set;
    if (convert) {
      if (mii.fType & MFT_OWNERDRAW) continue;
      if (!record) {
        record = TakeRecord();
        record->type = mii.fType;
        record->image = mii.hSubMenu ? -1 : ImageOf(mii.wID);
        record->text = text;
      }
      if (m_keyTexts != kNoKeys && !(mii.fType & MFT_SEPARATOR)) record->text = AppendKeyText(record->text, mii.wID);
      set.fMask = MIIM_FTYPE | MIIM_DATA;
      set.fType = mii.fType | MFT_OWNERDRAW;
      set.dwItemData = reinterpret_cast<ULONG_PTR>(record);
      ::SetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &set);
      if (std::find(m_converted.begin(), m_converted.end(), menu) == m_converted.end()) m_converted.push_back(menu);
    } else {
      if (!(mii.fType & MFT_OWNERDRAW) || !record) continue;
      std::string restored = record->text;
      if (m_keyTexts != kNoKeys && !(record->type & MFT_SEPARATOR)) restored = AppendKeyText(restored, mii.wID);
      if (restored.size() > 256) restored.resize(256);
      set.fMask = MIIM_FTYPE | MIIM_DATA | ((record->type & MFT_SEPARATOR) ? 0 : MIIM_STRING);
      set.fType = mii.fType & ~MFT_OWNERDRAW;
      set.dwItemData = 0;
      set.dwTypeData = restored.data();
      GiveBack(record);
      ::SetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &set);
    }
  }
}

void CCoolMenuManager::OnPopupInit(HMENU menu, bool systemMenu, HACCEL frameAccelerators) {
  if (m_keyTexts != kNoKeys && frameAccelerators != m_indexed) IndexAccelerators(frameAccelerators);
  SetOwnerDraw(menu, systemMenu, m_showImages);
}

void CCoolMenuManager::OnMenuSelection(UINT flags, HMENU menu) {
  if (LOWORD(flags) != 0xFFFF || menu) return;
  std::vector<HMENU> converted;
  converted.swap(m_converted);
  for (HMENU m : converted) SetOwnerDraw(m, false, false);
}

LRESULT CCoolMenuManager::OnMnemonic(char key, HMENU menu) const {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  std::vector<int> items;
  int highlighted = -1;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE;
    if (!::GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &mii)) continue;
    if (mii.fState & MFS_HILITE) highlighted = i;
    OwnerDrawItemData* record = Record(mii.dwItemData);
    if (!(mii.fType & MFT_OWNERDRAW) || !record) continue;
    size_t amp = record->text.find('&');
    if (amp != std::string::npos && amp + 1 < record->text.size() &&
        std::toupper(static_cast<unsigned char>(record->text[amp + 1])) == wanted)
      items.push_back(i);
  }
  if (items.empty()) return 0;
  if (items.size() == 1) return MAKELRESULT(items[0], 2);
  for (int i : items)
    if (i > highlighted) return MAKELRESULT(i, 3);
  return MAKELRESULT(items[0], 3);
}
