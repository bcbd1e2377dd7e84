// Menu handles and their items, menu templates, the system menu, and the
// layout and drawing of popups and menu bars.
#include <algorithm>
#include <unordered_map>

#include <win/assert.h>
#include <win/utf.h>

#include "menu_internal.h"

namespace nv::user {

// ------------------------------------------------------------------ text

char MnemonicOf(const std::string& text) {
  // Stopping one short of the end means text[i + 1] always exists, and a trailing '&' marks
  // nothing. "E&xit" gives 'X'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    // Text after the tab is the accelerator column, where an '&' is no mnemonic.
    if (text[i] == '\t') break;
    if (text[i] != '&') continue;
    // "&&" stands for a literal ampersand. Both characters are stepped over, or the second would
    // wrongly mark the one after it.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = text[i + 1];
    // Capitals are returned for ASCII letters, so "&Open" and "&open" give the same mnemonic.
    // Other characters come back unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c;
  }
  return 0;
}

// Gives the label as the user sees it: "Save &As\tF12" becomes "Save As", and "A && B" becomes "A
// & B".
std::string StripPrefix(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') break;
    if (c == '&') {
      // "&&" is one ampersand; a single one only marks the next character.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += c;
  }
  return out;
}

// ------------------------------------------------------------------ table

namespace {

// Owns the Menu objects, keyed by handle value. Read or change it only while MenuLock is held.
struct MenuTable {
  std::unordered_map<uintptr_t, Menu*> menus;
};

MenuTable& Table() {
  // Allocated once and not freed, so the table stays usable while other static objects are being
  // destroyed at exit.
  static MenuTable* t = new MenuTable;
  return *t;
}

// The caller holds MenuLock. The menu is entered in the table before its handle is returned, so
// the handle can be looked up as soon as the lock is released.
HMENU NewMenuLocked(bool popup) {
  auto* m = new Menu;
  m->handle = reinterpret_cast<HMENU>(static_cast<uintptr_t>(AllocHandleValue()));
  m->popup = popup;
  Table().menus[reinterpret_cast<uintptr_t>(m->handle)] = m;
  return m->handle;
}

// Destroys a menu and every sub-menu it holds. Locked.
void DestroyMenuLocked(HMENU h, int depth = 0) {
  auto it = Table().menus.find(reinterpret_cast<uintptr_t>(h));
  if (it == Table().menus.end()) return;
  Menu* m = it->second;
  // Removed from the table before its items are visited. If a sub-menu leads back to this handle,
  // the lookup above fails and the recursion ends instead of deleting the menu twice.
  Table().menus.erase(it);
  if (depth < 64)
    for (MenuItem& i : m->items)
      if (i.sub && i.sub != h) DestroyMenuLocked(i.sub, depth + 1);
  delete m;
}

// Finds an item by command (searching sub-menus, deepest match first) or by
// position. Locked.
bool LocateLocked(HMENU h, UINT item, bool byPos, Menu** menu, size_t* index, int depth = 0) {
  // On success, menu and index name the place of the item, which may lie in a nested sub-menu.
  // They stay valid only while the caller keeps the lock and leaves the item lists alone.
  Menu* m = FindMenuLocked(h);
  if (!m || depth > 64) return false;
  // A position counts within the given menu only; sub-menus are not entered.
  if (byPos) {
    if (item >= m->items.size()) return false;
    *menu = m;
    *index = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (it.sub) {
      // The sub-menu is searched before its parent item's own id is compared, so when both carry
      // the same id the nested item wins.
      if (LocateLocked(it.sub, item, false, menu, index, depth + 1)) return true;
      if (it.id == item) {
        *menu = m;
        *index = i;
        return true;
      }
    } else if (it.id == item && !(it.type & MFT_SEPARATOR)) {
      *menu = m;
      *index = i;
      return true;
    }
  }
  return false;
}

// Reads item contents from the classic flags of AppendMenu/InsertMenu/ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR idNew, LPCSTR newItem, MenuItem* it) {
  it->type = MFT_STRING;
  it->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_MENUBREAK) it->type |= MFT_MENUBREAK;
  if (flags & MF_MENUBARBREAK) it->type |= MFT_MENUBARBREAK;
  if (flags & MF_RIGHTJUSTIFY) it->type |= MFT_RIGHTJUSTIFY;
  // The contents are reset because ModifyMenu passes a copy of an existing item. The check mark
  // bitmaps are not touched and so survive a modification.
  it->text.clear();
  it->bitmap = nullptr;
  it->data = 0;
  if (flags & MF_SEPARATOR) {
    it->type |= MFT_SEPARATOR;
  } else if (flags & MF_OWNERDRAW) {
    it->type |= MFT_OWNERDRAW;
    // What newItem means depends on the flags: the caller's own value for an owner-drawn item, a
    // bitmap handle for a bitmap, otherwise a string. A separator ignores it.
    it->data = reinterpret_cast<ULONG_PTR>(newItem);
  } else if (flags & MF_BITMAP) {
    it->type |= MFT_BITMAP;
    it->bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
  } else if (newItem) {
    it->text = newItem;
  }
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idNew);
    // Refuses a handle that names no live menu. By now the item is partly filled, so callers must
    // work on a local item and drop it on failure.
    if (!FindMenuLocked(sub)) return false;
    it->sub = sub;
    // A popup item's id is its menu handle (cut to the id's width), as the system's code expects.
    it->id = static_cast<UINT>(idNew);
  } else {
    it->sub = nullptr;
    // Separators get id 0 whatever the caller passed.
    it->id = (flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(idNew);
  }
  return true;
}

// The inverse of ItemFromFlags. It can mask type and state into one value because the MF_ and MFT_
// names for these kinds share the same bits.
UINT ClassicFlags(const MenuItem& it) {
  UINT f = it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  f |= it.type &
       (MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR | MF_RIGHTJUSTIFY | MFT_RADIOCHECK);
  if (it.sub) f |= MF_POPUP;
  return f;
}

// Accepts the full structure and the older, shorter one that ends just before hbmpItem. Code that
// uses hbmpItem has to check for the full size itself.
bool ValidInfoSize(UINT cb) { return cb == sizeof(MENUITEMINFO) || cb == offsetof(MENUITEMINFO, hbmpItem); }

// Sets the error and returns FALSE, so that callers can fail in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Applies a MENUITEMINFO. Locked.
bool ApplyInfoLocked(MenuItem& it, const MENUITEMINFO* mii, bool creating) {
  UINT mask = mii->fMask;
  // The sub-menu handle is checked before any field is written, so a refused call leaves the item
  // as it was.
  if (mask & MIIM_SUBMENU) {
    if (mii->hSubMenu && !FindMenuLocked(mii->hSubMenu)) return false;
  }
  // MIIM_TYPE replaces type and contents together, and dwTypeData is read as a bitmap handle or a
  // string depending on fType.
  if (mask & MIIM_TYPE) {
    it.type = mii->fType;
    it.text.clear();
    it.bitmap = nullptr;
    if (mii->fType & MFT_BITMAP)
      it.bitmap = reinterpret_cast<HBITMAP>(mii->dwTypeData);
    else if (!(mii->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mii->dwTypeData)
      it.text = mii->dwTypeData;
  }
  // MIIM_FTYPE cannot switch the bitmap bit on or off: the item's present bit is kept and the one
  // in fType is ignored.
  if (mask & MIIM_FTYPE) it.type = (it.type & MFT_BITMAP) | (mii->fType & ~static_cast<UINT>(MFT_BITMAP));
  // Runs after the type is set, so text wins: giving MIIM_STRING turns a bitmap or separator back
  // into a text item. Null text counts as empty.
  if (mask & MIIM_STRING) {
    it.text = mii->dwTypeData ? mii->dwTypeData : "";
    it.type &= ~static_cast<UINT>(MFT_BITMAP | MFT_SEPARATOR);
  }
  if (mask & MIIM_BITMAP) it.bitmap = mii->hbmpItem;
  if (mask & MIIM_STATE) it.state = mii->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (mask & MIIM_ID) it.id = mii->wID;
  if (mask & MIIM_SUBMENU) it.sub = mii->hSubMenu;
  if (mask & MIIM_CHECKMARKS) {
    it.checked = mii->hbmpChecked;
    it.unchecked = mii->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) it.data = mii->dwItemData;
  (void)creating;
  return true;
}

// Only one default item per menu. Locked.
void ClearOtherDefaults(Menu* m, size_t keep) {
  // An index equal to the item count matches no item and so clears every default, which
  // SetMenuDefaultItem uses.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (i != keep) m->items[i].state &= ~static_cast<UINT>(MF_DEFAULT);
}

// ------------------------------------------------------------------ templates

// Classic MENU items of one level into `menu`. Returns false on a broken template.
bool ReadClassicLevel(TemplateReader& r, HMENU menu, int depth) {
  // Bounds the recursion, so deeply nested template data is rejected before it can exhaust the
  // stack. The calls below take MenuLock themselves, so this must run without it.
  if (depth > 32) return false;
  for (;;) {
    if (r.pos() >= r.size()) return depth == 0;  // a missing last-item flag at the top ends the menu
    uint16_t flags = r.Word();
    uint16_t id = 0;
    // In the classic format a popup item has no id word; its text follows the flags at once.
    // Reading an id here would shift everything after it.
    if (!(flags & MF_POPUP)) id = r.Word();
    std::string text = r.String();
    if (!r.ok()) return false;
    // Both bits describe the template and are not item state. MF_END shares its value with
    // MF_HILITE, so leaving it in would create the item highlighted.
    UINT f = flags & ~static_cast<UINT>(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // The sub-menu is filled before it is attached. If that fails, it has to be destroyed here,
      // because destroying the parent would not reach it.
      if (!ReadClassicLevel(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      AppendMenu(menu, f | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty() && !(flags & (MF_OWNERDRAW | MF_BITMAP)))) {
      // An item with no id and no text is also taken as a separator. Only the column break flags
      // are carried over.
      AppendMenu(menu, MF_SEPARATOR | (f & (MF_MENUBREAK | MF_MENUBARBREAK)), 0, nullptr);
    } else {
      // The bitmap and owner-draw bits are dropped because AppendMenu would then take the text
      // pointer for a handle or a data value.
      AppendMenu(menu, (f & ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW)) | MF_STRING, id, text.c_str());
    }
    // Tested after the item is added, since the flag sits on the last item of the level and not on
    // a terminator behind it.
    if (flags & MF_END) return true;
  }
}

bool ReadExLevel(TemplateReader& r, HMENU menu, int depth) {
  if (depth > 32) return false;
  for (;;) {
    // Extended items start on a DWORD boundary, while the text before them can end anywhere.
    // Without this step the fields would be read from the wrong offset.
    r.AlignDword();
    if (r.pos() >= r.size()) return depth == 0;
    DWORD type = r.Dword();
    DWORD state = r.Dword();
    DWORD id = r.Dword();
    uint16_t res = r.Word();
    std::string text = r.String();
    if (!r.ok()) return false;
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    mii.fType = type & ~static_cast<DWORD>(MFT_BITMAP | MFT_OWNERDRAW);
    mii.fState = state;
    mii.wID = id;
    // Separators leave out MIIM_STRING, because ApplyInfoLocked clears the separator type whenever
    // text is given.
    if (!(type & MFT_SEPARATOR)) {
      mii.fMask |= MIIM_STRING;
      mii.dwTypeData = const_cast<char*>(text.c_str());
    }
    HMENU sub = nullptr;
    // Bit 0x01 announces a sub-menu: an aligned help id comes first, then the nested items. The
    // sub-menu is filled before it is attached, as in the classic reader.
    if (res & 0x01) {
      r.AlignDword();
      DWORD help = r.Dword();
      if (!r.ok()) return false;
      sub = CreatePopupMenu();
      SetMenuContextHelpId(sub, help);
      if (!ReadExLevel(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      mii.fMask |= MIIM_SUBMENU;
      mii.hSubMenu = sub;
    }
    // The current item count is the position just past the end, so this appends.
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &mii);
    // Bit 0x80 marks the last item of this level and hands control back to the parent level.
    if (res & 0x80) return true;
  }
}

HMENU BuildMenu(const void* data, size_t size) {
  TemplateReader r(data, size);
  // Both formats open with two words, a version and an offset. The version picks the item reader,
  // and any value but 0 or 1 is refused.
  uint16_t version = r.Word();
  uint16_t offset = r.Word();
  if (!r.ok()) return nullptr;
  HMENU menu = CreateMenu();
  bool ok;
  if (version == 1) {
    DWORD help = r.Dword();
    SetMenuContextHelpId(menu, help);
    // The offset counts from the end of the two header words, at byte 4. An offset of 4 leads to
    // byte 8, directly behind the help id.
    r.Seek(4 + static_cast<size_t>(offset));
    ok = r.ok() && ReadExLevel(r, menu, 0);
  } else if (version == 0) {
    // In the classic format the offset is the number of extra header bytes to pass over before the
    // first item.
    r.Skip(offset);
    ok = r.ok() && ReadClassicLevel(r, menu, 0);
  } else {
    ok = false;
  }
  if (!ok) {
    // Items added before the error go too, along with the sub-menus already attached to them.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

// ------------------------------------------------------------------ system menu

HMENU MakeSystemMenu(DWORD style) {
  HMENU m = CreatePopupMenu();
  // A window with neither box gets just Move, a separator and Close. With either box present, all
  // the sizing commands are added and UpdateSystemMenu grays those that do not apply.
  bool boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  if (boxes) AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  if (boxes) {
    AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  }
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  SetMenuDefaultItem(m, SC_CLOSE, FALSE);
  // Taken only now because the calls above lock for themselves and the mutex is not recursive. The
  // flag set here is what IsSystemMenu reports.
  std::lock_guard<std::mutex> l(MenuLock());
  if (Menu* mm = FindMenuLocked(m)) mm->system = true;
  return m;
}

}  // namespace

std::mutex& MenuLock() {
  // Guards the menu table and the contents of the menus in it. It is not recursive: functions
  // ending in Locked expect it to be held, while the exported menu functions take it themselves
  // and must not be called under it.
  static std::mutex* m = new std::mutex;
  return *m;
}

// The pointer is good only while the lock is held, since DestroyMenu on another thread could
// delete the menu afterwards. A null or unknown handle gives null.
Menu* FindMenuLocked(HMENU h) {
  if (!h) return nullptr;
  auto it = Table().menus.find(reinterpret_cast<uintptr_t>(h));
  return it == Table().menus.end() ? nullptr : it->second;
}

bool IsSystemMenu(HMENU menu) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  return m && m->system;
}

// Remembers the window that shows the menu. GetMenuItemRect and MenuItemFromPoint use it to
// convert between popup and screen coordinates.
void SetShownIn(HMENU menu, HWND hwnd) {
  std::lock_guard<std::mutex> l(MenuLock());
  if (Menu* m = FindMenuLocked(menu)) m->shownIn = hwnd;
}

void UpdateSystemMenu(HWND hwnd, HMENU menu) {
  // Items follow the window's current style. For a maximized window with both boxes, Restore and
  // Minimize are enabled while Move, Size and Maximize are grayed.
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  bool min = (style & WS_MINIMIZE) != 0, max = (style & WS_MAXIMIZE) != 0;
  // EnableMenuItem reports a missing item by its result, which is ignored here, so a system menu
  // without the sizing commands passes through unharmed.
  auto set = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, min || max);
  set(SC_MOVE, !max);
  set(SC_SIZE, !min && !max && (style & WS_THICKFRAME));
  set(SC_MINIMIZE, !min && (style & WS_MINIMIZEBOX));
  set(SC_MAXIMIZE, !max && (style & WS_MAXIMIZEBOX));
  set(SC_CLOSE, !(GetClassLong(hwnd, GCL_STYLE) & CS_NOCLOSE));
}

// Hands out a copy so that the caller can use the item after the lock is released. Returns false,
// with out untouched, for a bad menu or index.
bool GetItemCopy(HMENU menu, int index, MenuItem* out) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return false;
  *out = m->items[static_cast<size_t>(index)];
  return true;
}

// Gives -1 for an unknown menu, like GetMenuItemCount, but leaves the last error alone.
int ItemCount(HMENU menu) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// Changes the stored state only; the caller has to redraw the item to make it visible.
void SetItemHilite(HMENU menu, int index, bool on) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
  if (on)
    m->items[static_cast<size_t>(index)].state |= MF_HILITE;
  else
    m->items[static_cast<size_t>(index)].state &= ~static_cast<UINT>(MF_HILITE);
}

// ------------------------------------------------------------------ metrics

MenuMetrics& Metrics() {
  static MenuMetrics* mm = new MenuMetrics;
  static std::mutex m;
  static LOGFONT last{};
  // A mutex of its own protects the cached fonts, so this does not depend on MenuLock.
  std::lock_guard<std::mutex> l(m);
  NONCLIENTMETRICS ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  // The system's menu font is read on each call, but fonts and sizes are rebuilt only on first use
  // or after that font has changed.
  if (!mm->font || memcmp(&last, &ncm.lfMenuFont, sizeof last) != 0) {
    if (mm->font) DeleteObject(mm->font);
    if (mm->bold) DeleteObject(mm->bold);
    last = ncm.lfMenuFont;
    mm->font = CreateFontIndirect(&ncm.lfMenuFont);
    LOGFONT b = ncm.lfMenuFont;
    b.lfWeight = FW_BOLD;
    mm->bold = CreateFontIndirect(&b);
    HDC dc = CreateCompatibleDC(nullptr);
    // The memory DC exists only to measure the font. Its original font goes back in before the DC
    // is deleted, so the menu font is not left selected.
    HGDIOBJ old = SelectObject(dc, mm->font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A row is at least the text height plus 4 and at least one less than the bar metric. With a
    // text height of 13 and SM_CYMENU at 19, that is max(17, 18) = 18.
    mm->itemHeight = std::max<int>(tm.tmHeight + 4, Metric(SM_CYMENU) - 1);
    mm->checkWidth = Metric(SM_CXMENUCHECK) + 4;
  }
  return *mm;
}

namespace {

// The two columns of a popup item's text, which are measured and aligned separately.
struct TextParts {
  std::string label;  // before the tab (with prefixes)
  std::string accel;  // after the tab
};

TextParts SplitText(const std::string& t) {
  TextParts p;
  // Splits at the first tab: "&Open\tCtrl+O" gives the label "&Open" and the accelerator "Ctrl+O".
  // Without a tab the accelerator stays empty.
  size_t tab = t.find('\t');
  if (tab == std::string::npos) {
    p.label = t;
  } else {
    p.label = t.substr(0, tab);
    p.accel = t.substr(tab + 1);
  }
  return p;
}

SIZE TextSize(HDC dc, const std::string& s, bool prefix) {
  RECT r{0, 0, 0, 0};
  if (s.empty()) return SIZE{0, 0};
  // DT_CALCRECT measures without drawing. With prefix set, a marking '&' takes no width;
  // accelerator text is measured with the ampersand as a plain character.
  DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r,
           DT_CALCRECT | DT_SINGLELINE | (prefix ? 0u : static_cast<UINT>(DT_NOPREFIX)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE BitmapSize(HBITMAP bm) {
  uintptr_t v = reinterpret_cast<uintptr_t>(bm);
  // Handle values 1 to 11 are system picture numbers, not GDI objects, so they must not reach
  // GetObject. They take the size of a menu bar button.
  if (v >= 1 && v <= 11) return SIZE{Metric(SM_CXMENUSIZE), Metric(SM_CYMENUSIZE)};
  BITMAP b{};
  if (bm && bm != HBMMENU_CALLBACK && GetObject(bm, sizeof b, &b)) return SIZE{b.bmWidth, b.bmHeight};
  return SIZE{0, 0};
}

// Asks the owner for an owner-drawn item's size.
SIZE MeasureOwnerDrawn(HWND owner, const MenuItem& it) {
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, 0, it.data};
  // The owner's window procedure runs inside this call and may use menu functions, so MenuLock
  // must not be held here. Without an owner the size stays 0 by 0.
  if (owner) SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
}

// Draws a system bitmap of a menu item (HBMMENU_*).
void DrawSystemBitmap(HDC hdc, HBITMAP bm, RECT r, bool disabled) {
  UINT state = 0;
  // Maps the picture number to a caption button. Value 1 draws nothing, and values without a case
  // of their own get the close button.
  switch (reinterpret_cast<uintptr_t>(bm)) {
    case 2:
    case 9:
      state = DFCS_CAPTIONRESTORE;
      break;
    case 3:
    case 7:
    case 11:
      state = DFCS_CAPTIONMIN;
      break;
    case 10:
      state = DFCS_CAPTIONMAX;
      break;
    case 1:
      return;
    default:
      state = DFCS_CAPTIONCLOSE;
      break;
  }
  if (disabled) state |= DFCS_INACTIVE;
  // Leaves a one-pixel margin around the button within its cell.
  InflateRect(&r, -1, -1);
  DrawFrameControl(hdc, &r, DFC_CAPTION, state);
}

// Copies at the bitmap's own scale, without stretching. The old bitmap is selected back first, so
// the caller's bitmap is free again when the memory DC goes.
void DrawBitmapAt(HDC hdc, HBITMAP bm, int x, int y, int cx, int cy) {
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(hdc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace

// ------------------------------------------------------------------ popup layout

SIZE LayoutPopup(HMENU menu, HWND owner) {
  MenuMetrics& mm = Metrics();
  std::vector<MenuItem> items;
  DWORD style = 0;
  {
    // Works from a copy of the items, because measuring owner-drawn items sends messages and the
    // lock cannot be held across that.
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(menu);
    if (!m) return SIZE{0, 0};
    items = m->items;
    style = m->style;
  }
  const int check = (style & MNS_NOCHECK) ? 4 : mm.checkWidth;
  const int arrow = mm.checkWidth;
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<SIZE> label(items.size()), accel(items.size());
  std::vector<int> heights(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    if (it.type & MFT_SEPARATOR) {
      // A separator has height but no label width, so it does not widen its column.
      heights[i] = Metric(SM_CYMENUSIZE) / 2;
      continue;
    }
    if (it.type & MFT_OWNERDRAW) {
      SIZE s = MeasureOwnerDrawn(owner, it);
      // The check column is added to every row later, so it is taken off here. With a requested
      // width of 100, a check mark of 13 and a column of 17, the label is 95, and 17 + 95 gives
      // back 100 + 12.
      label[i] = SIZE{s.cx + Metric(SM_CXMENUCHECK) - 1 - check, 0};
      heights[i] = s.cy;
      continue;
    }
    if (it.type & MFT_BITMAP) {
      SIZE s = BitmapSize(it.bitmap);
      label[i] = s;
      heights[i] = std::max<int>(s.cy, mm.itemHeight);
      continue;
    }
    TextParts p = SplitText(it.text);
    // The default item is drawn in bold, so it is measured in bold too; otherwise its text could
    // outgrow the column.
    SelectObject(dc, (it.state & MF_DEFAULT) ? mm.bold : mm.font);
    label[i] = TextSize(dc, p.label, true);
    accel[i] = TextSize(dc, p.accel, false);
    if (it.bitmap) {
      SIZE b = BitmapSize(it.bitmap);
      // The 4 pixels are the gap that DrawItemBody leaves between the picture and the text.
      label[i].cx += b.cx + 4;
    }
    heights[i] = mm.itemHeight;
  }
  DeleteDC(dc);
  // Columns: an item with a break starts a new one.
  std::vector<RECT> rects(items.size());
  int x = mm.border, maxBottom = mm.border;
  size_t start = 0;
  while (start < items.size()) {
    // The search begins after the column's first item, so the break flag that opened this column
    // does not close it again at once.
    size_t end = start + 1;
    while (end < items.size() && !(items[end].type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) ++end;
    int labelW = 0, accelW = 0;
    bool anySub = false;
    for (size_t i = start; i < end; ++i) {
      labelW = std::max<int>(labelW, label[i].cx);
      accelW = std::max<int>(accelW, accel[i].cx);
      if (items[i].sub) anySub = true;
    }
    (void)anySub;
    // Widths are shared by the whole column. A check column of 17, label 60, accelerator 40 and
    // arrow column 17 give 17 + 60 + 12 + 40 + 17 = 146. The arrow column is reserved even when no
    // item has a sub-menu.
    int width = check + labelW + (accelW ? 12 + accelW : 0) + arrow;
    int y = mm.border;
    for (size_t i = start; i < end; ++i) {
      // Each rectangle spans the full column width, so hit testing and highlighting cover the row
      // and not just its text.
      rects[i] = RECT{x, y, x + width, y + heights[i]};
      y += heights[i];
    }
    maxBottom = std::max(maxBottom, y);
    x += width;
    start = end;
  }
  SIZE size{x + mm.border, maxBottom + mm.border};
  // An empty menu still gets a small visible box.
  if (items.empty()) size = SIZE{mm.border * 2 + check + arrow, mm.border * 2 + 2};
  std::lock_guard<std::mutex> l(MenuLock());
  // The menu is looked up again because it may have been destroyed or changed while the lock was
  // free. The loop is bounded by both lists, so added items get no rectangle from this pass.
  Menu* m = FindMenuLocked(menu);
  if (!m) return SIZE{0, 0};
  for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i) m->items[i].rect = rects[i];
  m->size = size;
  return size;
}

// The point is in the coordinates LayoutPopup used, so the popup must have been laid out first.
// Separators can be returned here, unlike in MenuBarItemFromPoint.
int PopupItemFromPoint(HMENU menu, POINT pt) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (!m) return -1;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (PtInRect(&m->items[i].rect, pt)) return static_cast<int>(i);
  return -1;
}

namespace {

void DrawOwnerDrawnItem(HDC hdc, HWND owner, HMENU menu, const MenuItem& it, RECT r, bool selectionOnly) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_MENU;
  dis.itemID = it.id;
  dis.itemAction = selectionOnly ? ODA_SELECT : ODA_DRAWENTIRE;
  // Translates the menu state bits into the ODS_ bits that an owner-draw handler expects.
  dis.itemState = ((it.state & MF_HILITE) ? ODS_SELECTED : 0) | ((it.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                  ((it.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.state & MF_CHECKED) ? ODS_CHECKED : 0) |
                  ((it.state & MF_DEFAULT) ? ODS_DEFAULT : 0);
  // For menus, the window field of this structure carries the menu handle, hence the cast.
  dis.hwndItem = reinterpret_cast<HWND>(menu);
  dis.hDC = hdc;
  dis.rcItem = r;
  dis.itemData = it.data;
  // Calls into the owner's window procedure, so MenuLock must be free here as well.
  if (owner) SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

void DrawSeparator(HDC hdc, RECT r, bool bar) {
  FillRect(hdc, &r, GetSysColorBrush(COLOR_MENU));
  // On a bar a separator is only blank space; the etched line belongs to popups.
  if (bar) return;
  RECT line{r.left + 1, r.top + (r.bottom - r.top) / 2 - 1, r.right - 1, r.bottom};
  DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
}

// An item that is a picture: centred on a bar, after the check column in a popup.
void DrawBitmapItem(HDC hdc, const MenuMetrics& mm, const MenuItem& it, RECT r, bool bar, DWORD style, bool grayed) {
  SIZE s = BitmapSize(it.bitmap);
  uintptr_t v = reinterpret_cast<uintptr_t>(it.bitmap);
  // The popup offset has to match the check column LayoutPopup reserved: 4 pixels with
  // MNS_NOCHECK, the full column otherwise.
  int x = bar ? r.left + ((r.right - r.left) - s.cx) / 2 : r.left + ((style & MNS_NOCHECK) ? 4 : mm.checkWidth);
  int y = r.top + ((r.bottom - r.top) - s.cy) / 2;
  if (v >= 1 && v <= 11)
    DrawSystemBitmap(hdc, it.bitmap, RECT{x, y, x + s.cx, y + s.cy}, grayed);
  else if (it.bitmap && it.bitmap != HBMMENU_CALLBACK)
    DrawBitmapAt(hdc, it.bitmap, x, y, s.cx, s.cy);
}

// A menu glyph (check mark, bullet, arrow) of size x size at (x, y) in
// `colour`. The frame control draws it in black on white: its black pixels
// take a brush of the colour, white ones keep the background.
void DrawMenuGlyph(HDC hdc, int x, int y, int size, UINT kind, COLORREF colour) {
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP bm = CreateCompatibleBitmap(hdc, size, size);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT all{0, 0, size, size};
  DrawFrameControl(mem, &all, DFC_MENU, kind);
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  // This raster operation chooses per pixel: where the glyph is black the brush colour is written,
  // and where it is white the destination stays. The highlight or background already painted
  // therefore shows around the mark.
  BitBlt(hdc, x, y, size, size, mem, 0, 0, 0x00B8074A);
  SelectObject(hdc, oldBrush);
  DeleteObject(brush);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  // The bitmap must leave the memory DC before it is deleted, because GDI does not delete a bitmap
  // that is still selected.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
}

// A popup item's check mark column: the item's own check bitmaps, or the
// mark blended in with the text colour. Returns the column's width.
int DrawCheckColumn(HDC hdc, const MenuMetrics& mm, const MenuItem& it, RECT r, DWORD style, COLORREF text) {
  const int cw = (style & MNS_NOCHECK) ? 4 : mm.checkWidth;
  NV_ASSERT(cw > 0, "the menu metrics are measured before an item is drawn");
  RECT cr{r.left, r.top, r.left + cw, r.bottom};
  // An item can have a picture for the unchecked state too. Such pictures are drawn even under
  // MNS_NOCHECK; only the standard mark is suppressed by that style.
  HBITMAP mark = (it.state & MF_CHECKED) ? it.checked : it.unchecked;
  if (mark) {
    SIZE s = BitmapSize(mark);
    DrawBitmapAt(hdc, mark, cr.left + (cw - s.cx) / 2, cr.top + ((cr.bottom - cr.top) - s.cy) / 2, s.cx, s.cy);
  } else if ((it.state & MF_CHECKED) && !(style & MNS_NOCHECK)) {
    int cs = Metric(SM_CXMENUCHECK);
    DrawMenuGlyph(hdc, cr.left + (cw - cs) / 2, cr.top + ((cr.bottom - cr.top) - cs) / 2, cs,
                  (it.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK, text);
  }
  return cw;
}

// The label, and a popup item's accelerator text at the right; a grayed
// item's text is drawn embossed.
void DrawItemText(HDC hdc, const MenuMetrics& mm, const MenuItem& it, RECT r, int left, bool bar, COLORREF text) {
  TextParts p = SplitText(it.text);
  HGDIOBJ oldFont = SelectObject(hdc, (it.state & MF_DEFAULT) ? mm.bold : mm.font);
  SetBkMode(hdc, TRANSPARENT);
  // In a popup the right edge stops short of the arrow column, so right-aligned accelerators do
  // not run into the sub-menu arrow.
  RECT tr{left, r.top, r.right - (bar ? 0 : mm.checkWidth), r.bottom};
  UINT fmt = DT_SINGLELINE | DT_VCENTER | (bar ? DT_CENTER : DT_LEFT);
  auto drawText = [&](COLORREF c, int dx) {
    SetTextColor(hdc, c);
    RECT a = tr;
    OffsetRect(&a, dx, dx);
    DrawText(hdc, p.label.c_str(), static_cast<int>(p.label.size()), &a, fmt);
    if (!p.accel.empty())
      DrawText(hdc, p.accel.c_str(), static_cast<int>(p.accel.size()), &a,
               DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  };
  const bool hot = (it.state & MF_HILITE) != 0;
  const bool grayed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
  // The light copy, one pixel right and down, goes first so that the gray text covers it and
  // leaves an embossed edge. A highlighted item gets the plain text only.
  if (grayed && !hot) drawText(GetSysColor(COLOR_3DHILIGHT), 1);
  drawText(text, 0);
  SelectObject(hdc, oldFont);
}

void DrawItemBody(HDC hdc, HWND owner, HMENU menu, const MenuItem& it, RECT r, bool bar, bool selectionOnly,
                  DWORD style) {
  MenuMetrics& mm = Metrics();
  const bool hot = (it.state & MF_HILITE) != 0;
  const bool grayed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
  // The order of these tests matters: an owner-drawn item is left wholly to its owner, without
  // even a background fill, and separators and pictures return before any text is drawn.
  if (it.type & MFT_OWNERDRAW) {
    DrawOwnerDrawnItem(hdc, owner, menu, it, r, selectionOnly);
    return;
  }
  if (it.type & MFT_SEPARATOR) {
    DrawSeparator(hdc, r, bar);
    return;
  }
  FillRect(hdc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
  // Gray takes precedence over the highlight colour, so a disabled item stays recognisable while
  // selected.
  COLORREF text = GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (it.type & MFT_BITMAP) {
    DrawBitmapItem(hdc, mm, it, r, bar, style, grayed);
    return;
  }
  int left = r.left;
  // The check column's width is returned by the drawing call, so text begins where that column
  // ends. Bar items have no such column.
  if (!bar) left += DrawCheckColumn(hdc, mm, it, r, style, text);
  if (it.bitmap) {
    SIZE s = BitmapSize(it.bitmap);
    DrawBitmapAt(hdc, it.bitmap, left, r.top + ((r.bottom - r.top) - s.cy) / 2, s.cx, s.cy);
    left += s.cx + 4;
  }
  DrawItemText(hdc, mm, it, r, left, bar, text);
  if (it.sub && !bar) {
    // The submenu arrow in the column at the right.
    int as = Metric(SM_CXMENUCHECK);
    // Centres the arrow in the column at the right that LayoutPopup reserved.
    DrawMenuGlyph(hdc, r.right - mm.checkWidth + (mm.checkWidth - as) / 2, r.top + ((r.bottom - r.top) - as) / 2, as,
                  DFCS_MENUARROW, text);
  }
}

}  // namespace

void DrawMenuItem(HMENU menu, HWND owner, HDC hdc, int index, bool bar, bool selectionOnly) {
  MenuItem it;
  DWORD style = 0;
  {
    // Copies what is needed and releases the lock, since drawing may send messages and also takes
    // other locks. An index that is no longer valid draws nothing.
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(menu);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    it = m->items[static_cast<size_t>(index)];
    style = m->style;
  }
  RECT r = it.rect;
  if (bar) {
    // Bar rectangles are relative to the bar; the DC is the window's.
    RECT b = MenuBarScreenRect(owner);
    RECT w;
    GetWindowRect(owner, &w);
    // With the bar at screen position (104, 123) and the window at (100, 100), the item moves by
    // (4, 23) into window coordinates.
    OffsetRect(&r, b.left - w.left, b.top - w.top);
  }
  DrawItemBody(hdc, owner, menu, it, r, bar, selectionOnly, style);
}

void DrawPopup(HMENU menu, HWND owner, HDC hdc, const RECT& client) {
  HBRUSH back = nullptr;
  int count;
  {
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(menu);
    if (!m) return;
    back = m->back;
    count = static_cast<int>(m->items.size());
  }
  RECT r = client;
  // A brush set through SetMenuInfo replaces the standard background here. Text and picture items
  // still fill their own rectangles afterwards.
  FillRect(hdc, &r, back ? back : GetSysColorBrush(COLOR_MENU));
  DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
  // The items are drawn without the lock. If an owner-draw handler shortens the menu meanwhile,
  // DrawMenuItem skips the positions that are gone.
  for (int i = 0; i < count; ++i) DrawMenuItem(menu, owner, hdc, i, false, false);
}

// ------------------------------------------------------------------ menu bar

namespace {

// Lays out the bar's items for a bar `width` wide. Returns the menu or null.
HMENU LayoutBar(HWND hwnd, int width) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return nullptr;
  MenuMetrics& mm = Metrics();
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(menu);
    if (!m) return nullptr;
    // Copied for the same reason as in LayoutPopup: measuring an owner-drawn item sends a message
    // to the window.
    items = m->items;
  }
  // Items are one pixel shorter than SM_CYMENU; the last line is added back when the bar's size is
  // stored.
  const int height = Metric(SM_CYMENU) - 1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mm.font);
  std::vector<RECT> rects(items.size());
  int x = 0;
  size_t rightFrom = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    int w;
    if (it.type & MFT_OWNERDRAW) {
      SIZE s = MeasureOwnerDrawn(hwnd, it);
      w = s.cx;
    } else if (it.type & MFT_BITMAP) {
      w = BitmapSize(it.bitmap).cx + 4;
    } else if (it.type & MFT_SEPARATOR) {
      w = 8;
    } else {
      w = TextSize(dc, SplitText(it.text).label, true).cx + 14;
    }
    // Only the first right-justified item counts. It and all items after it move to the right as
    // one group.
    if ((it.type & MFT_RIGHTJUSTIFY) && rightFrom == items.size()) rightFrom = i;
    rects[i] = RECT{x, 0, x + w, height};
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // With items ending at 250 on a bar 400 wide, the group moves by 150. When no room is left
  // nothing moves, and items stay in one row.
  if (rightFrom < items.size() && x < width) {
    int shift = width - x;
    for (size_t i = rightFrom; i < items.size(); ++i) OffsetRect(&rects[i], shift, 0);
  }
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (!m) return nullptr;
  // Rectangles are stored relative to the bar's top left corner, and later callers add the bar's
  // position.
  for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i) m->items[i].rect = rects[i];
  m->size = SIZE{width, height + 1};
  m->shownIn = hwnd;
  return menu;
}

}  // namespace

RECT MenuBarScreenRect(HWND hwnd) {
  RECT empty{};
  Guard g(Lock());
  Window* w = FindLocked(hwnd);
  // An empty rectangle means there is no bar to show. Callers test for it before they lay out or
  // draw.
  if (!w || !w->menu || IsChildStyle(w) || (w->style & WS_MINIMIZE)) return empty;
  RECT c = ScreenClientRectLocked(w);
  // The client rectangle lies inside the sunken edge, so the bar is widened and raised by it. For
  // a client of (10, 60, 310, 260), an edge of 2 and SM_CYMENU of 19, the bar is (8, 39, 312, 58).
  int edge = (w->exStyle & WS_EX_CLIENTEDGE) ? Metric(SM_CXEDGE) : 0;
  int edgeY = (w->exStyle & WS_EX_CLIENTEDGE) ? Metric(SM_CYEDGE) : 0;
  return RECT{c.left - edge, c.top - edgeY - Metric(SM_CYMENU), c.right + edge, c.top - edgeY};
}

int MenuBarItemFromPoint(HWND hwnd, POINT screen) {
  RECT b = MenuBarScreenRect(hwnd);
  if (IsRectEmpty(&b) || !PtInRect(&b, screen)) return -1;
  // The layout is refreshed first, so the test uses rectangles that match the present items and
  // bar width.
  HMENU menu = LayoutBar(hwnd, b.right - b.left);
  if (!menu) return -1;
  POINT p{screen.x - b.left, screen.y - b.top};
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (!m) return -1;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (PtInRect(&m->items[i].rect, p) && !(m->items[i].type & MFT_SEPARATOR)) return static_cast<int>(i);
  return -1;
}

void DrawMenuBarInternal(HWND hwnd, HDC hdc, const RECT& bar) {
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_MENU));
  // Must precede the item loop, because DrawMenuItem reads the rectangles this call stores.
  HMENU menu = LayoutBar(hwnd, bar.right - bar.left);
  if (!menu) return;
  int count = ItemCount(menu);
  for (int i = 0; i < count; ++i) DrawMenuItem(menu, hwnd, hdc, i, true, false);
}

void RedrawMenuBar(HWND hwnd) {
  RECT b = MenuBarScreenRect(hwnd);
  if (IsRectEmpty(&b) || !IsWindowVisible(hwnd)) return;
  RECT w;
  GetWindowRect(hwnd, &w);
  // The window DC has its origin at the window's corner, so the screen rectangle is shifted there
  // before drawing.
  OffsetRect(&b, -w.left, -w.top);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  DrawMenuBarInternal(hwnd, dc, b);
  ReleaseDC(hwnd, dc);
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

HMENU WINAPI CreateMenu() {
  std::lock_guard<std::mutex> l(MenuLock());
  return NewMenuLocked(false);
}

HMENU WINAPI CreatePopupMenu() {
  std::lock_guard<std::mutex> l(MenuLock());
  return NewMenuLocked(true);
}

// Destroys the sub-menus as well. To keep one alive, detach it first with RemoveMenu.
BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard<std::mutex> l(MenuLock());
  if (!FindMenuLocked(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  DestroyMenuLocked(hMenu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  std::lock_guard<std::mutex> l(MenuLock());
  return FindMenuLocked(hMenu) ? TRUE : FALSE;
}

HMENU WINAPI LoadMenuIndirect(const void* lpMenuTemplate) {
  if (!lpMenuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The caller vouches for the template; its end is found by the last-item flags.
  return BuildMenu(lpMenuTemplate, 1u << 20);
}

HMENU WINAPI LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC res = FindResource(hInstance, lpMenuName, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL h = LoadResource(hInstance, res);
  const void* data = LockResource(h);
  // The resource's own size limits the template reader, so a damaged resource ends in an error and
  // not in a read beyond it.
  DWORD size = SizeofResource(hInstance, res);
  if (!data) return nullptr;
  return BuildMenu(data, size);
}

BOOL WINAPI InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuItem it;
  // Built in a local item, so a bad sub-menu handle leaves the menu unchanged.
  if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, &it)) return Fail(ERROR_INVALID_MENU_HANDLE);
  Menu* target = m;
  size_t index;
  if (uFlags & MF_BYPOSITION) {
    // Any position past the end means append.
    index = uPosition >= m->items.size() ? m->items.size() : uPosition;
  } else {
    // The new item goes directly before the one found, which may be inside a sub-menu; target then
    // points to that sub-menu.
    if (!LocateLocked(hMenu, uPosition, false, &target, &index)) {
      // Not found: appended, as the original does.
      target = m;
      index = m->items.size();
    }
  }
  target->items.insert(target->items.begin() + static_cast<long>(index), it);
  // The new item keeps the default mark and all others in the same menu lose it.
  if (it.state & MF_DEFAULT) ClearOtherDefaults(target, index);
  return TRUE;
}

BOOL WINAPI AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  // The largest position is past the end of any list, so InsertMenu clamps it to an append.
  return InsertMenu(hMenu, 0xFFFFFFFF, (uFlags & ~static_cast<UINT>(MF_BYCOMMAND)) | MF_BYPOSITION, uIDNewItem,
                    lpNewItem);
}

BOOL WINAPI ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!FindMenuLocked(hMnu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (!LocateLocked(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0, &m, &i))
    return Fail(1456);  // ERROR_MENU_ITEM_NOT_FOUND
  // Works on a copy, so that a failed ItemFromFlags leaves the stored item and its sub-menu
  // untouched.
  MenuItem it = m->items[i];
  HMENU oldSub = it.sub;
  if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, &it)) return Fail(ERROR_INVALID_MENU_HANDLE);
  // A replaced sub-menu goes with the item it belonged to.
  if (oldSub && oldSub != it.sub) DestroyMenuLocked(oldSub);
  m->items[i] = it;
  if (it.state & MF_DEFAULT) ClearOtherDefaults(m, i);
  return TRUE;
}

BOOL WINAPI InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi) {
  // The structure is checked before the lock is taken, and a size that matches neither known
  // layout is refused.
  if (!lpmi || !ValidInfoSize(lpmi->cbSize)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hmenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuItem it;
  if (!ApplyInfoLocked(it, lpmi, true)) return Fail(ERROR_INVALID_MENU_HANDLE);
  Menu* target = m;
  size_t index;
  if (fByPosition) {
    // The position rule and the append for an unknown command are the same as in InsertMenu.
    index = item >= m->items.size() ? m->items.size() : item;
  } else if (!LocateLocked(hmenu, item, false, &target, &index)) {
    target = m;
    index = m->items.size();
  }
  target->items.insert(target->items.begin() + static_cast<long>(index), it);
  if (it.state & MF_DEFAULT) ClearOtherDefaults(target, index);
  return TRUE;
}

BOOL WINAPI GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii) {
  if (!lpmii || !ValidInfoSize(lpmii->cbSize)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!FindMenuLocked(hmenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (!LocateLocked(hmenu, item, fByPosition != 0, &m, &i)) return Fail(1456);
  const MenuItem& it = m->items[i];
  UINT mask = lpmii->fMask;
  // On entry cch is the buffer size with the terminator, on return the text length without it.
  // With no buffer or a zero size, only the length is reported.
  auto copyText = [&]() {
    if (!lpmii->dwTypeData || !lpmii->cch) {
      lpmii->cch = static_cast<UINT>(it.text.size());
      return;
    }
    // One byte is kept for the terminator. The next loop steps back so as not to split a UTF-8
    // character: "café" is 5 bytes, and with cch 5 the cut at 4 falls inside the last letter and
    // moves to 3, giving "caf".
    size_t n = std::min<size_t>(it.text.size(), lpmii->cch - 1);
    while (n > 0 && n < it.text.size() && (static_cast<unsigned char>(it.text[n]) & 0xC0) == 0x80) --n;
    memcpy(lpmii->dwTypeData, it.text.data(), n);
    lpmii->dwTypeData[n] = 0;
    lpmii->cch = static_cast<UINT>(n);
  };
  // The combined request reuses dwTypeData: a bitmap item returns its handle there, a text item
  // copies its text into the buffer.
  if (mask & MIIM_TYPE) {
    lpmii->fType = it.type;
    if (it.type & MFT_BITMAP)
      lpmii->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
    else if (!(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
      copyText();
    else
      lpmii->cch = 0;
  }
  if (mask & MIIM_FTYPE) lpmii->fType = it.type;
  if (mask & MIIM_STRING) {
    // These kinds have no text to give, so a supplied buffer receives an empty string and the
    // length is 0.
    if (it.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) {
      if (lpmii->dwTypeData && lpmii->cch) lpmii->dwTypeData[0] = 0;
      lpmii->cch = 0;
    } else {
      copyText();
    }
  }
  if (mask & MIIM_BITMAP) {
    // The shorter structure ends before hbmpItem, so writing the field would go past the caller's
    // memory.
    if (lpmii->cbSize < sizeof(MENUITEMINFO)) return Fail(ERROR_INVALID_PARAMETER);
    // Reports only a picture shown beside text. An item that is itself a bitmap is reported
    // through MIIM_TYPE.
    lpmii->hbmpItem = (it.type & MFT_BITMAP) ? nullptr : it.bitmap;
  }
  if (mask & MIIM_STATE) lpmii->fState = it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (mask & MIIM_ID) lpmii->wID = it.id;
  if (mask & MIIM_SUBMENU) lpmii->hSubMenu = it.sub;
  if (mask & MIIM_CHECKMARKS) {
    lpmii->hbmpChecked = it.checked;
    lpmii->hbmpUnchecked = it.unchecked;
  }
  if (mask & MIIM_DATA) lpmii->dwItemData = it.data;
  return TRUE;
}

BOOL WINAPI SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii) {
  if (!lpmii || !ValidInfoSize(lpmii->cbSize)) return Fail(ERROR_INVALID_PARAMETER);
  // The shorter structure has no hbmpItem to read, so asking for it is an error.
  if ((lpmii->fMask & MIIM_BITMAP) && lpmii->cbSize < sizeof(MENUITEMINFO)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!FindMenuLocked(hmenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (!LocateLocked(hmenu, item, fByPositon != 0, &m, &i)) return Fail(1456);
  // Fields not named in the mask keep their values, because the changes are applied to a copy of
  // the stored item.
  MenuItem it = m->items[i];
  if (!ApplyInfoLocked(it, lpmii, false)) return Fail(ERROR_INVALID_MENU_HANDLE);
  m->items[i] = it;
  if (it.state & MF_DEFAULT) ClearOtherDefaults(m, i);
  return TRUE;
}

static BOOL RemoveOrDelete(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!FindMenuLocked(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (!LocateLocked(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &m, &i)) return Fail(1456);
  // Read before the erase, which invalidates the item. It also decides what RemoveMenu and
  // DeleteMenu do differently: only the latter destroys the sub-menu.
  HMENU sub = m->items[i].sub;
  m->items.erase(m->items.begin() + static_cast<long>(i));
  if (destroy && sub) DestroyMenuLocked(sub);
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  // The detached sub-menu stays alive, and its handle can be put into another menu or destroyed by
  // the caller.
  return RemoveOrDelete(hMenu, uPosition, uFlags, false);
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  return RemoveOrDelete(hMenu, uPosition, uFlags, true);
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return 0xFFFFFFFF;
  const MenuItem& it = m->items[static_cast<size_t>(nPos)];
  // An item that opens a sub-menu reports 0xFFFFFFFF, the same value as a bad position.
  return it.sub ? 0xFFFFFFFF : it.id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(nPos)].sub;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!LocateLocked(hMenu, uId, (uFlags & MF_BYPOSITION) != 0, &m, &i)) return 0xFFFFFFFF;
  const MenuItem& it = m->items[i];
  UINT f = ClassicFlags(it);
  if (it.sub) {
    Menu* s = FindMenuLocked(it.sub);
    // The count has to fit one byte of the result, so it is capped at 255. A sub-menu with 3 items
    // gives 0x300 plus the low flag byte.
    UINT count = s ? static_cast<UINT>(std::min<size_t>(s->items.size(), 255)) : 0;
    return (count << 8) | (f & 0xFF);
  }
  return f;
}

int WINAPI GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  // The buffer is emptied before anything can fail, so the caller finds a terminated string even
  // when no item matches.
  if (lpString && cchMax > 0) lpString[0] = 0;
  if (!LocateLocked(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0, &m, &i)) return 0;
  const MenuItem& it = m->items[i];
  if (it.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) return 0;
  // Without a buffer the full length is returned, which lets a caller find out how much room it
  // needs.
  if (!lpString || cchMax <= 0) return static_cast<int>(it.text.size());
  // Cuts long text as GetMenuItemInfo does, at a UTF-8 character boundary and with room for the
  // terminator.
  size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(cchMax - 1));
  while (n > 0 && n < it.text.size() && (static_cast<unsigned char>(it.text[n]) & 0xC0) == 0x80) --n;
  memcpy(lpString, it.text.data(), n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!LocateLocked(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0, &m, &i)) return 0xFFFFFFFF;
  MenuItem& it = m->items[i];
  DWORD prev = it.state & MF_CHECKED;
  // MF_UNCHECKED has no bit of its own, so a missing MF_CHECKED is the request to clear the mark.
  if (uCheck & MF_CHECKED)
    it.state |= MF_CHECKED;
  else
    it.state &= ~static_cast<UINT>(MF_CHECKED);
  return prev;
}

BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hmenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  bool found = false;
  if (flags & MF_BYPOSITION) {
    // All positions are checked before any item changes, so a bad range leaves the group as it
    // was.
    if (first > last || last >= m->items.size() || check < first || check > last) return FALSE;
    for (UINT p = first; p <= last; ++p) {
      MenuItem& it = m->items[p];
      if (p == check) {
        // The bullet style is set on the chosen item and is not taken away from the others; they
        // lose only the check itself.
        it.type |= MFT_RADIOCHECK;
        it.state |= MF_CHECKED;
        found = true;
      } else {
        it.state &= ~static_cast<UINT>(MF_CHECKED);
      }
    }
    return found ? TRUE : FALSE;
  }
  // By command: the items of the menu that holds the checked one, whose ids lie in the range.
  Menu* holder;
  size_t ci;
  if (!LocateLocked(hmenu, check, false, &holder, &ci)) return FALSE;
  for (size_t p = 0; p < holder->items.size(); ++p) {
    MenuItem& it = holder->items[p];
    // Ids need not be consecutive in the menu, so all items are visited, and those outside the
    // range or with a sub-menu are left alone.
    if (it.sub || it.id < first || it.id > last) continue;
    if (p == ci) {
      it.type |= MFT_RADIOCHECK;
      it.state |= MF_CHECKED;
      found = true;
    } else {
      it.state &= ~static_cast<UINT>(MF_CHECKED);
    }
  }
  return found ? TRUE : FALSE;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!LocateLocked(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0, &m, &i)) return -1;
  MenuItem& it = m->items[i];
  // The earlier gray and disabled bits are the result, and 0 means the item was enabled. A missing
  // item gives -1.
  BOOL prev = static_cast<BOOL>(it.state & (MF_GRAYED | MF_DISABLED));
  // A bar shows the change at its next DrawMenuBar, as on the original.
  it.state = (it.state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return prev;
}

BOOL WINAPI HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite) {
  {
    // The lock ends with this block, because RedrawMenuBar lays out the bar and takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m;
    size_t i;
    if (!LocateLocked(hMenu, uIDHiliteItem, (uHilite & MF_BYPOSITION) != 0, &m, &i)) return FALSE;
    if (uHilite & MF_HILITE)
      m->items[i].state |= MF_HILITE;
    else
      m->items[i].state &= ~static_cast<UINT>(MF_HILITE);
  }
  if (hWnd && GetMenu(hWnd) == hMenu) RedrawMenuBar(hWnd);
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
  HMENU cur = hMenu;
  UINT result = 0xFFFFFFFF;
  // Follows default items from menu to menu, and the limit stops the walk if sub-menus form a
  // loop. The result belongs to the innermost menu reached, also when it is a position.
  for (int depth = 0; depth < 32; ++depth) {
    HMENU sub = nullptr;
    {
      // Locked anew for each menu, because the call further down takes the lock itself.
      std::lock_guard<std::mutex> l(MenuLock());
      Menu* m = FindMenuLocked(cur);
      if (!m) return result;
      size_t i = 0;
      for (; i < m->items.size(); ++i)
        if (m->items[i].state & MF_DEFAULT) break;
      if (i == m->items.size()) return result;
      const MenuItem& it = m->items[i];
      // A disabled default counts only when the caller asks for it with GMDI_USEDISABLED.
      if ((it.state & (MF_GRAYED | MF_DISABLED)) && !(gmdiFlags & GMDI_USEDISABLED)) return result;
      result = fByPos ? static_cast<UINT>(i) : it.id;
      if (!it.sub || !(gmdiFlags & GMDI_GOINTOPOPUPS)) return result;
      sub = it.sub;
    }
    // Into the popup when it has a default of its own.
    UINT inner = GetMenuDefaultItem(sub, fByPos, gmdiFlags & ~static_cast<UINT>(GMDI_GOINTOPOPUPS));
    // The popup has no usable default of its own, so the item that opens it is the answer.
    if (inner == 0xFFFFFFFF) return result;
    cur = sub;
  }
  return result;
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (uItem == 0xFFFFFFFF) {
    // The item count matches no index, so every default mark in the menu is removed.
    ClearOtherDefaults(m, m->items.size());
    return TRUE;
  }
  size_t index = m->items.size();
  if (fByPos) {
    if (uItem < m->items.size()) index = uItem;
  } else {
    // Searches this menu alone rather than through LocateLocked, which would also enter sub-menus.
    for (size_t i = 0; i < m->items.size(); ++i)
      if (m->items[i].id == uItem && !(m->items[i].type & MFT_SEPARATOR)) {
        index = i;
        break;
      }
  }
  if (index == m->items.size()) return FALSE;
  m->items[index].state |= MF_DEFAULT;
  ClearOtherDefaults(m, index);
  return TRUE;
}

BOOL WINAPI SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked,
                               HBITMAP hBitmapChecked) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m;
  size_t i;
  if (!LocateLocked(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &m, &i)) return FALSE;
  // Only the handles are stored. They are used each time the check column is drawn, so the bitmaps
  // must outlive their use in the menu.
  m->items[i].checked = hBitmapChecked;
  m->items[i].unchecked = hBitmapUnchecked;
  return TRUE;
}

// The width is in the low word and the height in the high word.
LONG WINAPI GetMenuCheckMarkDimensions() { return MAKELONG(Metric(SM_CXMENUCHECK), Metric(SM_CYMENUCHECK)); }

BOOL WINAPI GetMenuInfo(HMENU hMenu, LPMENUINFO lpmi) {
  if (!lpmi || lpmi->cbSize != sizeof(MENUINFO)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (lpmi->fMask & MIM_STYLE) lpmi->dwStyle = m->style;
  if (lpmi->fMask & MIM_MAXHEIGHT) lpmi->cyMax = m->cyMax;
  if (lpmi->fMask & MIM_BACKGROUND) lpmi->hbrBack = m->back;
  if (lpmi->fMask & MIM_HELPID) lpmi->dwContextHelpID = m->helpId;
  if (lpmi->fMask & MIM_MENUDATA) lpmi->dwMenuData = m->data;
  return TRUE;
}

static void ApplyMenuInfoLocked(Menu* m, LPCMENUINFO lpmi, int depth) {
  if (lpmi->fMask & MIM_STYLE) m->style = lpmi->dwStyle;
  if (lpmi->fMask & MIM_MAXHEIGHT) m->cyMax = lpmi->cyMax;
  if (lpmi->fMask & MIM_BACKGROUND) m->back = lpmi->hbrBack;
  if (lpmi->fMask & MIM_HELPID) m->helpId = lpmi->dwContextHelpID;
  if (lpmi->fMask & MIM_MENUDATA) m->data = lpmi->dwMenuData;
  // Passes the same settings down to nested menus. Items without a sub-menu have a null handle,
  // which finds nothing, and the depth limit stops a loop of menus.
  if ((lpmi->fMask & MIM_APPLYTOSUBMENUS) && depth < 32)
    for (MenuItem& it : m->items)
      if (Menu* s = FindMenuLocked(it.sub)) ApplyMenuInfoLocked(s, lpmi, depth + 1);
}

BOOL WINAPI SetMenuInfo(HMENU hMenu, LPCMENUINFO lpmi) {
  if (!lpmi || lpmi->cbSize != sizeof(MENUINFO)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  ApplyMenuInfoLocked(m, lpmi, 0);
  return TRUE;
}

DWORD WINAPI GetMenuContextHelpId(HMENU hMenu) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  return m ? m->helpId : 0;
}

BOOL WINAPI SetMenuContextHelpId(HMENU hMenu, DWORD id) {
  std::lock_guard<std::mutex> l(MenuLock());
  Menu* m = FindMenuLocked(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  m->helpId = id;
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
  if (!lprcItem) return FALSE;
  HWND shown;
  bool popup;
  RECT r;
  {
    // Takes what is needed and lets go of the lock, since the window calls and LayoutBar below
    // must run without it.
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(hMenu);
    if (!m || uItem >= m->items.size()) return FALSE;
    shown = m->shownIn;
    popup = m->popup;
    r = m->items[uItem].rect;
  }
  // A menu that is not a popup, or one attached to the given window as its menu, is treated as a
  // bar. Without a window, the one that last showed it is used.
  if (!popup || (hWnd && GetMenu(hWnd) == hMenu)) {
    HWND owner = hWnd ? hWnd : shown;
    RECT b = MenuBarScreenRect(owner);
    if (IsRectEmpty(&b)) return FALSE;
    // Lays the bar out again so that the rectangle fits the present items. The menu is then looked
    // up afresh, as it may have changed in between.
    LayoutBar(owner, b.right - b.left);
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(hMenu);
    if (!m || uItem >= m->items.size()) return FALSE;
    r = m->items[uItem].rect;
    OffsetRect(&r, b.left, b.top);
    *lprcItem = r;
    return TRUE;
  }
  // Popup rectangles are relative to the client area of the window showing them, so without a live
  // window there is no screen position to give.
  if (!shown || !IsWindow(shown)) return FALSE;
  POINT o{0, 0};
  ClientToScreen(shown, &o);
  OffsetRect(&r, o.x, o.y);
  *lprcItem = r;
  return TRUE;
}

int WINAPI MenuItemFromPoint(HWND hWnd, HMENU hMenu, POINT ptScreen) {
  // A bar is measured from its own screen rectangle, while a popup needs the point converted to
  // the client area of its window.
  if (hWnd && GetMenu(hWnd) == hMenu) return MenuBarItemFromPoint(hWnd, ptScreen);
  HWND shown;
  {
    std::lock_guard<std::mutex> l(MenuLock());
    Menu* m = FindMenuLocked(hMenu);
    if (!m) return -1;
    shown = m->shownIn;
  }
  if (!shown || !IsWindow(shown)) return -1;
  ScreenToClient(shown, &ptScreen);
  return PopupItemFromPoint(hMenu, ptScreen);
}

BOOL WINAPI GetMenuBarInfo(HWND hwnd, LONG idObject, LONG idItem, PMENUBARINFO pmbi) {
  const LONG kObjidMenu = -3, kObjidClient = -4;
  if (!pmbi || pmbi->cbSize != sizeof(MENUBARINFO)) return Fail(ERROR_INVALID_PARAMETER);
  if (idObject == kObjidMenu) {
    HMENU m = GetMenu(hwnd);
    if (!m) return FALSE;
    RECT b = MenuBarScreenRect(hwnd);
    pmbi->hMenu = m;
    pmbi->hwndMenu = nullptr;
    pmbi->fBarFocused = FALSE;
    pmbi->fFocused = FALSE;
    // Item 0 stands for the whole bar. Others count from 1, so idItem 1 asks for position 0.
    if (idItem == 0) {
      pmbi->rcBar = b;
      return TRUE;
    }
    return GetMenuItemRect(hwnd, m, static_cast<UINT>(idItem - 1), &pmbi->rcBar);
  }
  if (idObject == kObjidClient) {
    // Asks the popup window itself which menu it shows; an answer of 0 means there is none.
    HMENU m = reinterpret_cast<HMENU>(SendMessage(hwnd, 0x01E1 /* MN_GETHMENU */, 0, 0));
    if (!m) return FALSE;
    pmbi->hMenu = m;
    pmbi->hwndMenu = hwnd;
    pmbi->fBarFocused = FALSE;
    pmbi->fFocused = TRUE;
    if (idItem == 0) return GetWindowRect(hwnd, &pmbi->rcBar);
    // The null window makes GetMenuItemRect fall back on the window recorded as showing the popup.
    return GetMenuItemRect(nullptr, m, static_cast<UINT>(idItem - 1), &pmbi->rcBar);
  }
  return FALSE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) {
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!GetMenu(hWnd)) return FALSE;
  // Invalidates the frame without erasing or touching child windows. The call after it paints the
  // bar at once, so the change does not wait for the frame's next paint.
  RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN);
  RedrawMenuBar(hWnd);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  HMENU old;
  DWORD style;
  {
    Guard g(Lock());
    Window* w = GetLocked(hWnd);
    if (!w || !(w->style & WS_SYSMENU)) return nullptr;
    old = w->sysMenu;
    style = w->style;
    // Detached while the window lock is held, so other callers no longer find the menu. It is
    // destroyed only after that lock is released, which keeps the two locks from nesting.
    if (bRevert) w->sysMenu = nullptr;
  }
  if (bRevert) {
    // Back to the default: the window's copy goes.
    if (old) DestroyMenu(old);
    return nullptr;
  }
  // The stored handle may have been destroyed through DestroyMenu, in which case a new menu is
  // made.
  if (old && IsMenu(old)) return old;
  // Built without the window lock, since creating the items takes MenuLock many times.
  HMENU made = MakeSystemMenu(style);
  {
    Guard g(Lock());
    Window* w = FindLocked(hWnd);
    // Another thread may have installed a menu, or the window may have gone, while this one was
    // being built. Then the new menu is destroyed below and the window's menu, or null, is
    // returned.
    if (w && (!w->sysMenu || !IsMenu(w->sysMenu))) {
      w->sysMenu = made;
      return made;
    }
    old = w ? w->sysMenu : nullptr;
  }
  DestroyMenu(made);
  return old;
}

}  // extern "C"
