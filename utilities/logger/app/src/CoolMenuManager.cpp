/*
 * Draws a frame's menus with toolbar pictures and accelerator texts by making their items
 * owner-drawn while the menu is in use. As a hook on the frame's window it converts a popup's
 * items at WM_INITMENUPOPUP, sizes and paints them on request, matches mnemonics, and turns the
 * items back when WM_MENUSELECT reports the menu closed. A converted item carries the address of a
 * pool record as its item data, which is how later messages find its text, type and image. Images
 * have to be added before a popup is converted, since the image index is stored in the record
 * then.
 */
#include "logger/CoolMenuManager.h"

#include <win/resource.h>

#include <algorithm>
#include <cctype>
#include <cstring>

CCoolMenuManager::CCoolMenuManager() = default;
CCoolMenuManager::~CCoolMenuManager() = default;

// Reads the toolbar resource as little-endian words: version, button width, button height, entry
// count, then one command per entry. The result is false, with nothing added, when the bitmap or
// the resource is missing, too short or of another image size.
bool CCoolMenuManager::AddToolbarImages(UINT id) {
  HINSTANCE module = AfxGetResourceHandle();
  // The pictures' greys become the system colours, so that the face colour
  // masks their background off.
  HBITMAP bitmap = ::CreateMappedBitmap(module, static_cast<INT_PTR>(id), 0, nullptr, 0);
  if (!bitmap) return false;
  HRSRC found = ::FindResource(module, MAKEINTRESOURCE(id), RT_TOOLBAR);
  const BYTE* data = found ? static_cast<const BYTE*>(::LockResource(::LoadResource(module, found))) : nullptr;
  const DWORD size = found ? ::SizeofResource(module, found) : 0;
  auto word = [&](size_t i) { return static_cast<WORD>(data[2 * i] | data[2 * i + 1] << 8); };
  // The order of the tests matters: the count in word 3 may be read only once the 8 header bytes
  // are known to exist. A count of 3 then needs 8 + 2 * 3 = 14 bytes.
  if (!data || size < 8 || size < 8u + 2u * word(3)) {
    ::DeleteObject(bitmap);
    return false;
  }
  const CSize image(word(1), word(2));
  // The first toolbar fixes the image size, because an image list holds pictures of one size only.
  if (m_imageSize.cx == 0) {
    m_imageSize = image;
    m_images.Create(image.cx, image.cy, ILC_COLOR24 | ILC_MASK, 0, 10);
  } else if (image != m_imageSize) {
    ::DeleteObject(bitmap);
    return false;
  }
  CBitmap bmp;
  // From here bmp owns the bitmap and deletes it at the end of the scope; the early returns above
  // had to do that themselves.
  bmp.Attach(bitmap);
  // Taken before Add, so this is the index of the first new picture.
  int next = m_images.GetImageCount();
  m_images.Add(&bmp, ::GetSysColor(COLOR_BTNFACE));
  for (WORD i = 0; i < word(3); ++i) {
    const UINT command = word(4 + i);
    // Command 0 is a separator, which has no picture in the bitmap, so next stands still. With 5
    // images present, entries 100, 0, 101 give command 100 image 5 and command 101 image 6.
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

// Clears m_loaded as well, so a caller that wants the pictures back has to copy the ids first.
// Resetting m_indexed makes the next popup index the frame's accelerators again.
void CCoolMenuManager::ReleaseResources() {
  m_loaded.clear();
  m_images.DeleteImageList();
  m_font.DeleteObject();
  m_imageOf.clear();
  m_imageSize = CSize(0, 0);
  m_indexed = nullptr;
  m_keysOf.clear();
}

// The pictures were mapped to the system colours of the moment they were loaded, so a colour
// change needs a fresh load. The same order of ids gives the same image numbers as long as the
// loads succeed again. The font is made anew by MenuFont at its next use.
void CCoolMenuManager::ReloadImages() {
  const std::vector<UINT> ids = m_loaded;
  ReleaseResources();
  for (UINT id : ids) AddToolbarImages(id);
}

int CCoolMenuManager::ImageOf(UINT command) const {
  auto it = m_imageOf.find(command);
  return it == m_imageOf.end() ? -1 : it->second;
}

void CCoolMenuManager::IndexAccelerators(HACCEL table) {
  m_indexed = table;
  m_keysOf.clear();
  // Without a buffer CopyAcceleratorTable only returns the number of entries. A null table counts
  // as empty and leaves no command with a key.
  int count = table ? ::CopyAcceleratorTable(table, nullptr, 0) : 0;
  std::vector<ACCEL> entries(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) ::CopyAcceleratorTable(table, entries.data(), count);
  // Each command lists its entries from the last in the table to the first.
  for (const ACCEL& a : entries) {
    auto& keys = m_keysOf[a.cmd];
    keys.insert(keys.begin(), Key{a.fVirt, a.key});
  }
}

// An entry without FVIRTKEY holds a character, which serves as its own name. A virtual key is
// named by the system through its scan code; if that fails the name is empty.
std::string CCoolMenuManager::KeyName(const Key& k) {
  if (!(k.flags & FVIRTKEY)) return std::string(1, static_cast<char>(k.key));
  UINT scan = ::MapVirtualKey(k.key, 0);
  // GetKeyNameText expects the layout of a key message's lParam: the scan code from bit 16 and the
  // extended-key flag in bit 24. Scan code 0x2E becomes 0x2E0000.
  LONG lParam = static_cast<LONG>(scan << 16);
  // Page Up to Delete sit on the extended keys.
  if (k.key >= 33 && k.key <= 46) lParam |= 1 << 24;
  char name[64] = "";
  int n = ::GetKeyNameText(lParam, name, sizeof name);
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// Text after a tab counts as an existing key text. kAddKeys keeps it, kNoKeys changes nothing, and
// any other mode cuts it off and builds it from the table. With Ctrl+C and then Ctrl+X in the
// table for one command, "Name\tOld" becomes "Name\tCtrl+X, Ctrl+C". A command without
// accelerators gets nothing appended.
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

// Reuses a free record before the pool grows. The records sit behind unique_ptr so that their
// addresses, which menu items hold, stay the same when the vector reallocates.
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

// Compares the item data with the addresses of the records in use and never follows it, because
// another owner's item data can be any number.
OwnerDrawItemData* CCoolMenuManager::Record(ULONG_PTR data) const {
  for (const auto& r : m_pool)
    if (reinterpret_cast<ULONG_PTR>(r.get()) == data && r->inUse) return r.get();
  return nullptr;
}

// With convert the items become owner-drawn, without it they return to plain text items. Items are
// addressed by position, so separators and submenus are covered too.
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
    // The system's commands, from SC_SIZE (0xF000) up, stay as the system draws them.
    if (systemMenu && mii.wID >= 0xF000) continue;
    MENUITEMINFO set{};
    set.cbSize = sizeof set;
    if (convert) {
      // An item that is already owner-drawn is left alone, such as one converted when the same
      // popup was opened earlier in this menu session.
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
      // A menu is listed once, however many of its items are converted.
      if (std::find(m_converted.begin(), m_converted.end(), menu) == m_converted.end()) m_converted.push_back(menu);
    } else {
      if (!(mii.fType & MFT_OWNERDRAW) || !record) continue;
      // A copy is needed: GiveBack clears the record's text, while dwTypeData must point to valid
      // characters until SetMenuItemInfo has run.
      std::string restored = record->text;
      if (m_keyTexts != kNoKeys && !(record->type & MFT_SEPARATOR)) restored = AppendKeyText(restored, mii.wID);
      if (restored.size() > 256) restored.resize(256);
      // A separator has no string, so MIIM_STRING is left out for it.
      set.fMask = MIIM_FTYPE | MIIM_DATA | ((record->type & MFT_SEPARATOR) ? 0 : MIIM_STRING);
      set.fType = mii.fType & ~MFT_OWNERDRAW;
      set.dwItemData = 0;
      set.dwTypeData = restored.data();
      GiveBack(record);
      ::SetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &set);
    }
  }
}

// The accelerators are indexed before the conversion, which builds its texts from them, and only
// when the frame's table is not the one indexed last. With m_showImages off, items that are still
// converted are turned back instead.
void CCoolMenuManager::OnPopupInit(HMENU menu, bool systemMenu, HACCEL frameAccelerators) {
  if (m_keyTexts != kNoKeys && frameAccelerators != m_indexed) IndexAccelerators(frameAccelerators);
  SetOwnerDraw(menu, systemMenu, m_showImages);
}

void CCoolMenuManager::OnMenuSelection(UINT flags, HMENU menu) {
  // Flags of 0xFFFF together with a null menu are the system's report that the menu has closed;
  // other selections need nothing.
  if (LOWORD(flags) != 0xFFFF || menu) return;
  std::vector<HMENU> converted;
  converted.swap(m_converted);
  // Passing false for systemMenu does no harm here: system commands skipped at conversion have no
  // record and are passed over again.
  for (HMENU m : converted) SetOwnerDraw(m, false, false);
}

// The system cannot search the text of owner-drawn items, so the key is compared with the letter
// after the first & of each record. A single match is executed (2, MNC_EXECUTE); several are only
// selected in turn (3, MNC_SELECT). With matches at 1, 4 and 6 and item 4 highlighted the answer
// is 6, and the next press wraps to 1. Zero means no match.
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

// Made at first use and kept until ReleaseResources. When the system's menu font cannot be had,
// the stock font stands in and is not kept in m_font.
HFONT CCoolMenuManager::MenuFont() {
  if (!m_font.GetSafeHandle()) {
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
      m_font.CreateFontIndirect(&ncm.lfMenuFont);
  }
  return m_font.GetSafeHandle() ? static_cast<HFONT>(m_font.GetSafeHandle())
                                : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

bool CCoolMenuManager::MeasureMenuItem(MEASUREITEMSTRUCT* mis) {
  if (mis->CtlType != ODT_MENU) return false;
  OwnerDrawItemData* record = Record(mis->itemData);
  if (!record) return false;
  if (record->type & MFT_SEPARATOR) {
    // A separator takes half a menu line and asks for no width, so the text items decide how wide
    // the popup is.
    mis->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2);
    mis->itemWidth = 0;
    return true;
  }
  HDC dc = ::GetDC(nullptr);
  // DrawText measures with the selected font, so it has to be the one PaintMenuItem draws with.
  HGDIOBJ old = ::SelectObject(dc, MenuFont());
  RECT r{0, 0, 0, 0};
  ::DrawText(dc, record->text.c_str(), -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  const CSize button = ButtonSize();
  mis->itemHeight = static_cast<UINT>(std::max({static_cast<int>(button.cy), static_cast<int>(r.bottom - r.top),
                                                ::GetSystemMetrics(SM_CYMENU)}));
  // A button's width on each side plus 6 pixels around the text. The system adds the check mark's
  // width to owner-drawn items itself, so it is taken off here: button 22, text 100 and check mark
  // 15 give 44 + 100 + 6 - 15 = 135.
  mis->itemWidth =
      static_cast<UINT>(2 * button.cx + (r.right - r.left) + 6 - ::GetSystemMetrics(SM_CXMENUCHECK));
  return true;
}

void CCoolMenuManager::PaintRadioMark(HDC dc, const RECT& button) {
  // A round dot in the middle of a check-mark cell: the cell shrunk by half
  // its size less two on each side, so a 13 x 13 cell gets the box (4,4)-(9,9).
  const int w = ::GetSystemMetrics(SM_CXMENUCHECK), h = ::GetSystemMetrics(SM_CYMENUCHECK);
  const int left = button.left + (button.right - button.left - w) / 2;
  const int top = button.top + (button.bottom - button.top - h) / 2;
  const int dx = w / 2 - 2, dy = h / 2 - 2;
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::Ellipse(dc, left + dx, top + dy, left + w - dx, top + h - dy);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
}

void CCoolMenuManager::PaintCheckBox(HDC dc, const RECT& button, bool selected, bool radio) {
  if (selected)
    ::FillRect(dc, &button, ::GetSysColorBrush(COLOR_MENU));
  else
    FillCheckedPattern(dc, button);
  if (radio) {
    PaintRadioMark(dc, button);
  } else {
    RECT mark = button;
    ::InflateRect(&mark, -3, -3);
    ::DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
  }
  RECT edge = button;
  ::DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
}

void CCoolMenuManager::FillCheckedPattern(HDC dc, const RECT& rect) {
  static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = ::CreatePatternBrush(pattern);
  // A brush made from a one-bit bitmap takes its two colours from the device context, so they are
  // set before the fill and put back afterwards.
  COLORREF oldBk = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
  COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  ::FillRect(dc, &rect, brush);
  ::SetBkColor(dc, oldBk);
  ::SetTextColor(dc, oldText);
  ::DeleteObject(brush);
  ::DeleteObject(pattern);
}

void CCoolMenuManager::PaintDisabledImage(HDC dc, int image, int x, int y) {
  const int cx = m_imageSize.cx, cy = m_imageSize.cy;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP bmp = m_disabledColor ? ::CreateCompatibleBitmap(dc, cx, cy) : ::CreateBitmap(cx, cy, 1, 1, nullptr);
  HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
  // On the white ground the picture's transparent parts count as light, so that only its dark
  // pixels leave a shape on the menu.
  RECT all{0, 0, cx, cy};
  ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(static_cast<HIMAGELIST>(m_images.GetSafeHandle()), image, mem, 0, 0, ILD_TRANSPARENT);
  // The image's dark pixels: a shadow-coloured shape over a highlight copy one pixel lower right.
  COLORREF oldBk = ::SetBkColor(dc, RGB(255, 255, 255));
  HBRUSH light = ::CreateSolidBrush(::GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldBrush = ::SelectObject(dc, light);
  ::BitBlt(dc, x + 1, y + 1, cx, cy, mem, 0, 0, 0xB8074A);
  HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
  ::SelectObject(dc, shadow);
  ::BitBlt(dc, x, y, cx, cy, mem, 0, 0, 0xB8074A);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(light);
  ::DeleteObject(shadow);
  ::SetBkColor(dc, oldBk);
  ::SelectObject(mem, oldBmp);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
}

// Draws the part before the tab at the left and the part after it at the right edge of the same
// rectangle. Without a tab, substr with npos takes the whole text.
void CCoolMenuManager::PaintItemText(HDC dc, RECT rect, const std::string& text, COLORREF color) {
  ::SetTextColor(dc, color);
  ::SetBkMode(dc, TRANSPARENT);
  const size_t tab = text.find('\t');
  const std::string left = text.substr(0, tab);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  ::DrawText(dc, left.c_str(), -1, &rect, format | DT_LEFT);
  if (tab != std::string::npos && tab > 0) {
    const std::string right = text.substr(tab + 1);
    ::DrawText(dc, right.c_str(), -1, &rect, format | DT_RIGHT);
  }
}

// Paints from the bottom up: the picture or check mark in the button cell, the background of the
// rest, then the text. False means the item has no record here, and WindowProc passes the message
// on.
bool CCoolMenuManager::PaintMenuItem(const DRAWITEMSTRUCT* dis) {
  if (dis->CtlType != ODT_MENU) return false;
  OwnerDrawItemData* record = Record(dis->itemData);
  if (!record) return false;
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  if (record->type & MFT_SEPARATOR) {
    RECT line = r;
    line.top = (r.top + r.bottom) / 2;
    ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return true;
  }
  HGDIOBJ oldFont = ::SelectObject(dc, MenuFont());
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const bool checked = (dis->itemState & ODS_CHECKED) != 0;
  const bool disabled = (dis->itemState & ODS_GRAYED) != 0;
  const CSize button = ButtonSize();
  // The button cell is centred vertically: a cell 22 high in a row 26 high starts 2 pixels down.
  RECT b{r.left, r.top + (r.bottom - r.top - button.cy) / 2, r.left + button.cx, 0};
  b.bottom = b.top + button.cy;
  bool drewButton = false;
  const int imageX = b.left + (button.cx - m_imageSize.cx) / 2, imageY = b.top + (button.cy - m_imageSize.cy) / 2;
  if (record->image < 0) {
    if (checked) {
      PaintCheckBox(dc, b, selected, (record->type & MFT_RADIOCHECK) != 0);
      drewButton = true;
    }
  } else if (disabled) {
    if (m_disabledDraw)
      ImageList_Draw(static_cast<HIMAGELIST>(m_images.GetSafeHandle()), record->image, dc, imageX, imageY,
                     ILD_TRANSPARENT);
    else
      PaintDisabledImage(dc, record->image, imageX, imageY);
    drewButton = true;
  } else {
    if (!checked || selected)
      ::FillRect(dc, &b, ::GetSysColorBrush(COLOR_MENU));
    else
      FillCheckedPattern(dc, b);
    if (selected || checked) ::DrawEdge(dc, &b, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    ImageList_Draw(static_cast<HIMAGELIST>(m_images.GetSafeHandle()), record->image, dc, imageX, imageY,
                   ILD_TRANSPARENT);
    drewButton = true;
  }
  // The background is filled for a selected item and for one that has just lost the selection.
  // When the cell holds a picture or mark the fill starts one pixel right of it, as it would
  // otherwise paint it over.
  if (selected || (dis->itemAction & ODA_SELECT)) {
    RECT back = r;
    if (drewButton) back.left = b.right + 1;
    ::FillRect(dc, &back, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  }
  RECT text = r;
  text.left = r.left + button.cx + 3;
  // Keeps a button's width free at the right, the second of the two that MeasureMenuItem counts.
  text.right = r.right - button.cx;
  const COLORREF color = ::GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  const COLORREF background = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  // Disabled text gets a highlight copy one pixel lower right for the engraved look. On a selected
  // item it is drawn only when grey text would have the selection's own colour and vanish.
  if (disabled && (!selected || color == background)) {
    RECT shadow = text;
    ::OffsetRect(&shadow, 1, 1);
    PaintItemText(dc, shadow, record->text, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  PaintItemText(dc, text, record->text, color);
  ::SelectObject(dc, oldFont);
  return true;
}

// A null frame, or one without a window, detaches the manager.
BOOL CCoolMenuManager::AttachToFrame(CFrameWnd* frame) { return Attach(frame ? frame->GetSafeHwnd() : nullptr); }

LRESULT CCoolMenuManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // The message still goes on afterwards, since the frame has to react to the new settings
      // too.
      ReloadImages();
      break;
    case WM_MEASUREITEM:
      if (MeasureMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (PaintMenuItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_INITMENUPOPUP: {
      // The items get their state from the frame first, then turn owner-drawn.
      CallPrevious(message, wParam, lParam);
      HACCEL accelerators = nullptr;
      // Without a permanent frame object the table stays null and no key texts are added.
      if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(m_hWnd)))
        accelerators = frame->GetDefaultAccelerator();
      OnPopupInit(reinterpret_cast<HMENU>(wParam), HIWORD(lParam) != 0, accelerators);
      // The message was passed on above; leaving the switch would send it a second time.
      return 0;
    }
    case WM_MENUSELECT:
      OnMenuSelection(HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      break;
    case WM_MENUCHAR:
      if (LRESULT answer = OnMnemonic(static_cast<char>(LOWORD(wParam)), reinterpret_cast<HMENU>(lParam)))
        return answer;
      break;
    default:
      break;
  }
  return CallPrevious(message, wParam, lParam);
}
