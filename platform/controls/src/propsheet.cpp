// Property sheets: a dialog holding a tab control, one page per tab (each a
// child dialog made from its own template, on first activation) and the
// OK, Cancel, Apply and Help buttons; or, made as a child window, the tab
// control and pages alone.
//
// A tab and its page are one entry of the sheet's list, so removing a page
// takes its tab, its window and its handle away at once and no message can
// answer with a page that is gone.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <win/prsht.h>

#include "controls_internal.h"

// Builds property sheets from page descriptions and runs them as modal, modeless or child dialogs.
// CreatePropertySheetPageA copies a description into a page and registers it in g_pages;
// PropertySheetA gathers pages into a SheetState and creates the dialog, whose WM_INITDIALOG leads
// to InitSheet, Layout and the first Activate. From then on SheetProc turns buttons, tab
// notifications and PSM_ messages into calls on that state, and pages are asked through Notify
// before they are left, applied or cancelled. WM_DESTROY destroys the pages still in the sheet. A
// modal sheet's state is freed by PropertySheetA, a modeless one's in WM_DESTROY.
struct _PSP {
  std::vector<BYTE> desc;  // the caller's PROPSHEETPAGE, dwSize bytes (callers may add their own fields)
  std::string title;
  HWND hwnd = nullptr;
  PROPSHEETPAGEA* Desc() { return reinterpret_cast<PROPSHEETPAGEA*>(desc.data()); }
};

namespace nv::controls {

namespace {

// The window property under which InitSheet stores the SheetState and SheetOf finds it again.
constexpr char kSheetProp[] = "NvPropertySheet";
// These sizes are pixels, unlike page sizes, which come from templates in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonW = 75, kButtonH = 23, kButtonGap = 6;

// Guards g_pages. It is not held while a page's callback or window procedure runs, since either
// may create or destroy pages and the mutex is not recursive.
std::mutex g_pagesLock;
std::set<HPROPSHEETPAGE> g_pages;  // pages made and not yet destroyed

// Looks the handle up by value without following it, so a handle whose page is already deleted can
// still be asked about.
bool LivePage(HPROPSHEETPAGE p) {
  std::lock_guard<std::mutex> l(g_pagesLock);
  return p && g_pages.count(p);
}

// ------------------------------------------------------------------ templates
void AppendUtf8(std::string& out, char32_t c) {
  // Each branch puts the high bits in a lead byte and six bits in each byte after it: U+20AC
  // becomes E2 82 AC.
  if (c < 0x80) out += static_cast<char>(c);
  else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
  else if (c < 0x10000)
    out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
        out += static_cast<char>(0x80 | (c & 0x3F));
  else
    out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
}

// Reads a dialog template far enough to know its length, size and caption.
// A template that runs past `limit` bytes is refused.
struct TemplateInfo {
  // Bytes from the start of the template to the end of its last item; CreatePageWindow copies this
  // many.
  size_t length = 0;
  bool ex = false;
  // In dialog units; Layout converts the largest to pixels.
  short cx = 0, cy = 0;
  std::string caption;
};

// Walks the template with one cursor, `at`, which the small helpers below advance after checking
// it against `limit`. Each helper returns false instead of passing the end, and the whole read
// then fails.
bool ReadTemplate(const BYTE* p, size_t limit, TemplateInfo* out) {
  size_t at = 0;
  auto word = [&](WORD* w) {
    if (at + 2 > limit) return false;
    memcpy(w, p + at, 2);
    at += 2;
    return true;
  };
  auto skip = [&](size_t n) {
    if (at + n > limit) return false;
    at += n;
    return true;
  };
  // A field is either 0xFFFF and an ordinal word, or UTF-16 text up to a zero word, so a lone zero
  // is an empty field. With a null `text` the field is only stepped over.
  auto szOrOrd = [&](std::string* text) {
    WORD w = 0;
    if (!word(&w)) return false;
    if (w == 0xFFFF) return word(&w);
    char16_t hi = 0;
    while (w) {
      if (text) {
        // A high surrogate waits for its partner: D83D then DE00 gives 0x10000 + 0xF400 + 0x200,
        // which is U+1F600.
        if (w >= 0xD800 && w < 0xDC00) hi = w;
        else if (w >= 0xDC00 && w < 0xE000 && hi) AppendUtf8(*text, 0x10000 + ((hi - 0xD800) << 10) + (w - 0xDC00)), hi = 0;
        else AppendUtf8(*text, w);
      }
      if (!word(&w)) return false;
    }
    return true;
  };
  // Items start on four-byte boundaries counted from the template's start: at 30 the padding is 2,
  // at 32 it is 0. If fewer bytes remain, skip is given `limit` itself, which fails because `at`
  // is already past the header.
  auto align = [&] { return skip((4 - at % 4) % 4 > limit - at ? limit : (4 - at % 4) % 4); };
  WORD w0 = 0, w1 = 0;
  if (limit < 18) return false;
  memcpy(&w0, p, 2);
  memcpy(&w1, p + 2, 2);
  // An extended template begins with the words 1 and 0xFFFF; in a plain one the same four bytes
  // are the style.
  out->ex = w0 == 1 && w1 == 0xFFFF;
  DWORD style = 0;
  WORD count = 0;
  if (out->ex) {
    if (limit < 26) return false;
    memcpy(&style, p + 12, 4);
    memcpy(&count, p + 16, 2);
    memcpy(&out->cx, p + 22, 2);
    memcpy(&out->cy, p + 24, 2);
    at = 26;
  } else {
    memcpy(&style, p, 4);
    memcpy(&count, p + 8, 2);
    memcpy(&out->cx, p + 14, 2);
    memcpy(&out->cy, p + 16, 2);
    at = 18;
  }
  // Menu, window class and caption follow in this order; the first two are read only to get past
  // them.
  if (!szOrOrd(nullptr) || !szOrOrd(nullptr) || !szOrOrd(&out->caption)) return false;
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    // Before the typeface name an extended template holds size, weight, italic and character set,
    // six bytes in all; a plain one has only the two-byte size.
    if (!skip(out->ex ? 6 : 2) || !szOrOrd(nullptr)) return false;
  }
  for (WORD i = 0; i < count; ++i) {
    // The fixed part of an item is 24 bytes in an extended template and 18 in a plain one; its
    // class and text follow.
    if (!align() || !skip(out->ex ? 24 : 18) || !szOrOrd(nullptr) || !szOrOrd(nullptr)) return false;
    WORD extra = 0;
    if (!word(&extra) || !skip(extra)) return false;
  }
  out->length = at;
  return true;
}

// Where a page's template lives: in memory (PSP_DLGINDIRECT) or among a
// module's resources.
const BYTE* PageTemplate(PROPSHEETPAGEA* d, size_t* limit) {
  // The template is borrowed, not copied, so nothing has to be freed. Null means the resource was
  // not found, and then `limit` is not set; callers test the pointer first.
  if (d->dwFlags & PSP_DLGINDIRECT) {
    *limit = 1 << 20;  // an in-memory template must be whole; the reader stops at its end
    return reinterpret_cast<const BYTE*>(d->pResource);
  }
  HRSRC r = FindResource(d->hInstance, d->pszTemplate, RT_DIALOG);
  if (!r) return nullptr;
  *limit = SizeofResource(d->hInstance, r);
  return static_cast<const BYTE*>(LockResource(LoadResource(d->hInstance, r)));
}

// ------------------------------------------------------------------ sheet
struct SheetState {
  // A shallow copy: the strings and callback it points to still belong to the caller.
  PROPSHEETHEADERA header{};
  std::string caption;
  std::vector<HPROPSHEETPAGE> pages;  // one per tab, same order
  // Index into pages, or -1 when no page is current. Inserting or removing an earlier page must
  // shift it.
  int cur = -1;
  HWND tab = nullptr;
  // Taken from the window's real style in InitSheet, because the PSCB_PRECREATE callback can turn
  // the sheet into a child.
  bool child = false;
  bool modal = false;
  // Set by Finish. For a modeless sheet this is the only sign that it has ended, read through
  // PSM_GETCURRENTPAGEHWND.
  bool done = false;
  bool applied = false;  // a change was applied: the modal result is 1
  // Windows of pages with unsaved changes; the Apply button is enabled while this is not empty.
  std::set<HWND> changed;
  RECT pageRect{};  // where pages go, sheet client coordinates
  HHOOK filter = nullptr;
};

SheetState* SheetOf(HWND hwnd) { return static_cast<SheetState*>(GetProp(hwnd, kSheetProp)); }

LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lp = 0) {
  // A page that has not been opened yet has no window and counts as answering 0, which means no
  // objection.
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr = NMHDR{sheet, 0, code};
  n.lParam = lp;
  return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

HWND CurrentPage(SheetState* s) {
  return s->cur >= 0 && s->cur < static_cast<int>(s->pages.size()) ? s->pages[s->cur]->hwnd : nullptr;
}

// Closes the page's window, calls its release callback and frees it. The window goes first because
// its dialog procedure was given a pointer into the page's description.
void DestroyPage(HPROPSHEETPAGE p) {
  {
    std::lock_guard<std::mutex> l(g_pagesLock);
    // Only the call that takes the handle out of the set goes on, so a repeated call for the same
    // handle does nothing.
    if (!g_pages.erase(p)) return;
  }
  if (p->hwnd && IsWindow(p->hwnd)) DestroyWindow(p->hwnd);
  PROPSHEETPAGEA* d = p->Desc();
  if ((d->dwFlags & PSP_USECALLBACK) && d->pfnCallback) d->pfnCallback(nullptr, PSPCB_RELEASE, d);
  delete p;
}

// Makes the page's window on first use and leaves an existing one alone. The template is copied
// because its style has to be changed and a resource is read-only.
bool CreatePageWindow(HWND sheet, SheetState* s, HPROPSHEETPAGE p) {
  if (p->hwnd && IsWindow(p->hwnd)) return true;
  PROPSHEETPAGEA* d = p->Desc();
  // The page's callback can refuse creation by answering 0.
  if ((d->dwFlags & PSP_USECALLBACK) && d->pfnCallback && !d->pfnCallback(nullptr, PSPCB_CREATE, d)) return false;
  size_t limit = 0;
  const BYTE* t = PageTemplate(d, &limit);
  TemplateInfo info;
  if (!t || !ReadTemplate(t, limit, &info)) return false;
  // A page is a child dialog, whatever its template says.
  std::vector<BYTE> copy(t, t + info.length);
  // An extended template has its extended style at byte 8 and its style at 12; a plain one has the
  // style at 0 and the extended style at 4.
  size_t styleAt = info.ex ? 12 : 0, exAt = info.ex ? 8 : 4;
  DWORD style = 0, ex = 0;
  memcpy(&style, copy.data() + styleAt, 4);
  memcpy(&ex, copy.data() + exAt, 4);
  // WS_VISIBLE is removed so that the page stays hidden until Activate has placed and notified it.
  // DS_CONTROL, with WS_EX_CONTROLPARENT, lets the Tab key move into and out of the page's
  // controls.
  style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_DISABLED | WS_VISIBLE | DS_MODALFRAME)) |
          WS_CHILD | DS_CONTROL;
  ex |= WS_EX_CONTROLPARENT;
  memcpy(copy.data() + styleAt, &style, 4);
  memcpy(copy.data() + exAt, &ex, 4);
  // The page receives the stored description, not the caller's original, so any fields the caller
  // added after the structure are there too. It must stay at this address while the page lives.
  p->hwnd = CreateDialogIndirectParam(d->hInstance, reinterpret_cast<LPCDLGTEMPLATE>(copy.data()), sheet,
                                      d->pfnDlgProc, reinterpret_cast<LPARAM>(d));
  if (!p->hwnd) return false;
  SetWindowPos(p->hwnd, HWND_TOP, s->pageRect.left, s->pageRect.top, s->pageRect.right - s->pageRect.left,
               s->pageRect.bottom - s->pageRect.top, SWP_NOACTIVATE);
  return true;
}

// The page area under the tab control where it is now: the owner may have
// moved or resized the tab control since the sheet was laid out.
void PlacePage(HWND sheet, SheetState* s, HWND page) {
  RECT r{};
  GetWindowRect(s->tab, &r);
  // Both corners go from screen to sheet coordinates, and TabCtrl_AdjustRect then shrinks the tab
  // control's rectangle to the area below its tabs.
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
  TabCtrl_AdjustRect(s->tab, FALSE, &r);
  s->pageRect = r;
  SetWindowPos(page, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shows page `i`: made on first use, placed under the tab control, told
// PSN_SETACTIVE (an answer of -1 or another page's index is not followed:
// a page that is asked in is in).
void Activate(HWND sheet, SheetState* s, int i) {
  // Activate does not ask the old page whether it may be left; callers with a page to leave must
  // have called MayLeave.
  if (i < 0 || i >= static_cast<int>(s->pages.size())) {
    s->cur = -1;
    return;
  }
  // Fetched before cur changes, since CurrentPage would otherwise return the new page.
  HWND old = CurrentPage(s);
  s->cur = i;
  // Setting the selection by message sends no TCN_SELCHANGE, so this does not come back into
  // Activate.
  TabCtrl_SetCurSel(s->tab, i);
  HPROPSHEETPAGE p = s->pages[i];
  if (!CreatePageWindow(sheet, s, p)) return;
  PlacePage(sheet, s, p->hwnd);
  Notify(sheet, p->hwnd, PSN_SETACTIVE);
  if (old && old != p->hwnd && IsWindow(old)) ShowWindow(old, SW_HIDE);
  ShowWindow(p->hwnd, SW_SHOW);
}

// Leaving the current page: it may keep the focus by answering nonzero.
bool MayLeave(HWND sheet, SheetState* s) {
  HWND page = CurrentPage(s);
  return !page || !Notify(sheet, page, PSN_KILLACTIVE);
}

bool SwitchTo(HWND sheet, SheetState* s, int i) {
  // This also turns down the -1 that IndexOf gives for a page not in the sheet.
  if (i < 0 || i >= static_cast<int>(s->pages.size())) return false;
  if (i == s->cur) {
    // Asked for again: the page only takes its place under the tab control.
    if (HWND page = CurrentPage(s)) PlacePage(sheet, s, page);
    return true;
  }
  if (!MayLeave(sheet, s)) return false;
  Activate(sheet, s, i);
  return true;
}

void EnableApply(HWND sheet, SheetState* s) {
  // There is no such button in a child sheet or with PSH_NOAPPLYNOW, and then nothing is done.
  if (HWND b = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(b, !s->changed.empty());
}

// Apply (and OK): every page made so far hears PSN_APPLY; a page that
// answers PSNRET_INVALID is brought forward and the sheet stays.
bool Apply(HWND sheet, SheetState* s, bool ok) {
  // The current page must agree to be left before any page is told to save.
  if (!MayLeave(sheet, s)) return false;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    HWND page = s->pages[i]->hwnd;
    // A page never opened has no window and nothing edited to save.
    if (!page) continue;
    LRESULT r = Notify(sheet, page, PSN_APPLY, ok);
    // Either refusal stops the round here. Pages before this one have already applied, and
    // `changed` is kept, so Apply stays available.
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (r == PSNRET_INVALID) Activate(sheet, s, static_cast<int>(i));
      return false;
    }
  }
  s->changed.clear();
  s->applied = true;
  EnableApply(sheet, s);
  return true;
}

// Ends a modal dialog, but only marks a modeless one, whose owner destroys the window. An earlier
// Apply still counts: Apply followed by Cancel gives 1.
void Finish(HWND sheet, SheetState* s, bool applied) {
  s->done = true;
  if (s->modal) EndDialog(sheet, applied || s->applied ? 1 : 0);
}

void Cancel(HWND sheet, SheetState* s) {
  // A nonzero answer from the current page keeps the sheet open; otherwise every opened page hears
  // PSN_RESET.
  if (Notify(sheet, CurrentPage(s), PSN_QUERYCANCEL)) return;
  for (HPROPSHEETPAGE p : s->pages) Notify(sheet, p->hwnd, PSN_RESET);
  Finish(sheet, s, false);
}

void SetTitle(HWND sheet, SheetState* s, DWORD style, LPCSTR text) {
  std::string t;
  // The text may be a string resource number packed into the pointer, which is loaded from the
  // header's module.
  if (text && IS_INTRESOURCE(text)) NvLoadString(s->header.hInstance, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), t);
  else if (text) t = text;
  if (style & PSH_PROPTITLE) t = "Properties for " + t;
  SetWindowText(sheet, t.c_str());
}

// Needs a valid index. The page leaves the list before its tab and window go, so messages sent
// during the teardown no longer find it.
void RemovePage(HWND sheet, SheetState* s, int i) {
  HPROPSHEETPAGE p = s->pages[i];
  bool active = i == s->cur;
  s->pages.erase(s->pages.begin() + i);
  TabCtrl_DeleteItem(s->tab, i);
  // Must come before DestroyPage, which frees p.
  s->changed.erase(p->hwnd);
  if (active) {
    // The neighbour to the right takes its place, or the one to the left.
    s->cur = -1;
    int n = static_cast<int>(s->pages.size());
    DestroyPage(p);
    // The right neighbour has moved into index i. Of three pages, removing index 1 activates the
    // old third one at 1; removing index 2 gives min(2, 1), the one to the left.
    if (n) Activate(sheet, s, std::min(i, n - 1));
  } else {
    // Pages after the removed one move down: with page 2 current, removing page 0 makes it page 1.
    if (s->cur > i) --s->cur;
    TabCtrl_SetCurSel(s->tab, s->cur);
    DestroyPage(p);
  }
  EnableApply(sheet, s);
}

int IndexOf(SheetState* s, HPROPSHEETPAGE p) {
  auto it = std::find(s->pages.begin(), s->pages.end(), p);
  return it == s->pages.end() ? -1 : static_cast<int>(it - s->pages.begin());
}

void AddTab(SheetState* s, HPROPSHEETPAGE p, int at) {
  // Adds only the tab; the caller puts the page at the same index in s->pages, as the two lists
  // must match.
  TCITEM it{};
  it.mask = TCIF_TEXT;
  it.pszText = const_cast<char*>(p->title.c_str());
  TabCtrl_InsertItem(s->tab, at, &it);
}

// Ctrl+Tab and Ctrl+PgDn go to the next page, with Shift (or PgUp) to the
// previous, round the ends.
bool SheetKey(HWND sheet, SheetState* s, const MSG* m) {
  if (m->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000)) return false;
  int n = static_cast<int>(s->pages.size());
  if (!n) return false;
  int step = 0;
  if (m->wParam == VK_TAB) step = (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1;
  else if (m->wParam == VK_NEXT) step = 1;
  else if (m->wParam == VK_PRIOR) step = -1;
  if (!step) return false;
  // Adding n keeps the remainder from going negative: with three pages, going back from 0 gives (0
  // - 1 + 3) % 3 = 2. The key counts as handled even if the current page refuses to be left.
  SwitchTo(sheet, s, ((s->cur < 0 ? 0 : s->cur) + step + n) % n);
  return true;
}

// The modal sheet whose keys ModalFilter handles on this thread. PropertySheetA restores the
// previous value, so a sheet opened from another gives the keys back when it closes.
thread_local HWND t_modalSheet = nullptr;

// DialogBoxIndirectParam runs its own message loop, so this hook is how a modal sheet sees
// Ctrl+Tab before dialog navigation does. A modeless sheet gets the same through
// PSM_ISDIALOGMESSAGE.
LRESULT CALLBACK ModalFilter(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  if (code >= 0 && m && t_modalSheet && (m->hwnd == t_modalSheet || IsChild(t_modalSheet, m->hwnd)))
    if (SheetState* s = SheetOf(t_modalSheet); s && SheetKey(t_modalSheet, s, m)) return 1;
  return CallNextHookEx(nullptr, code, wp, lp);
}

void Layout(HWND sheet, SheetState* s) {
  // The page area holds the largest page.
  int cx = 0, cy = 0;
  for (HPROPSHEETPAGE p : s->pages) {
    size_t limit = 0;
    TemplateInfo info;
    const BYTE* t = PageTemplate(p->Desc(), &limit);
    // A page whose template cannot be read adds nothing to the size.
    if (t && ReadTemplate(t, limit, &info)) cx = std::max<int>(cx, info.cx), cy = std::max<int>(cy, info.cy);
  }
  RECT du{0, 0, cx, cy};
  // Uses the sheet's own font to turn dialog units into pixels.
  MapDialogRect(sheet, &du);
  RECT tab{0, 0, du.right, du.bottom};
  // With TRUE the rectangle grows from page area to whole tab control; the call with FALSE further
  // down goes the other way.
  TabCtrl_AdjustRect(s->tab, TRUE, &tab);
  int tabW = tab.right - tab.left, tabH = tab.bottom - tab.top;
  int off = s->child ? 0 : kMargin;
  SetWindowPos(s->tab, nullptr, off, off, tabW, tabH, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT page{0, 0, tabW, tabH};
  TabCtrl_AdjustRect(s->tab, FALSE, &page);
  OffsetRect(&page, off, off);
  s->pageRect = page;
  int clientW = tabW + 2 * off, clientH = tabH + 2 * off;
  if (!s->child) {
    std::vector<int> ids{IDOK, IDCANCEL};
    if (!(s->header.dwFlags & PSH_NOAPPLYNOW)) ids.push_back(ID_APPLY_NOW);
    if (s->header.dwFlags & PSH_HASHELP) ids.push_back(IDHELP);
    // Right-aligns the row. Three buttons take 3 * 75 + 2 * 6 = 237 pixels, so x is clientW - 244
    // and the last one ends 7 pixels from the edge.
    int x = clientW - kMargin - static_cast<int>(ids.size()) * (kButtonW + kButtonGap) + kButtonGap;
    // clientH already includes the margin under the tab control, so the buttons start right there.
    int y = clientH;
    for (int id : ids) {
      if (HWND b = GetDlgItem(sheet, id)) SetWindowPos(b, nullptr, x, y, kButtonW, kButtonH, SWP_NOZORDER | SWP_NOACTIVATE);
      x += kButtonW + kButtonGap;
    }
    clientH += kButtonH + kMargin;
  }
  RECT w{0, 0, clientW, clientH};
  AdjustWindowRectEx(&w, StyleOf(sheet), FALSE, static_cast<DWORD>(GetWindowLong(sheet, GWL_EXSTYLE)));
  SetWindowPos(sheet, nullptr, 0, 0, w.right - w.left, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitSheet(HWND sheet, SheetState* s) {
  // Stored first: until then SheetProc finds no state and leaves messages to the dialog's default
  // handling.
  SetProp(sheet, kSheetProp, s);
  s->child = (StyleOf(sheet) & WS_CHILD) != 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(sheet, WM_GETFONT, 0, 0));
  s->tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 100, 100,
                          sheet, reinterpret_cast<HMENU>(static_cast<uintptr_t>(NV_PSH_TABID)), nullptr, nullptr);
  SendMessage(s->tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (!s->child) {
    struct B {
      int id;
      const char* text;
      bool want;
    } buttons[] = {{IDOK, "OK", true},
                   {IDCANCEL, "Cancel", true},
                   {ID_APPLY_NOW, "&Apply", !(s->header.dwFlags & PSH_NOAPPLYNOW)},
                   {IDHELP, "Help", (s->header.dwFlags & PSH_HASHELP) != 0}};
    for (const B& b : buttons) {
      if (!b.want) continue;
      HWND h = CreateWindowEx(0, WC_BUTTON, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                              0, 0, kButtonW, kButtonH, sheet, reinterpret_cast<HMENU>(static_cast<uintptr_t>(b.id)), nullptr, nullptr);
      SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    EnableApply(sheet, s);
  }
  // Tabs go in before Layout, which asks the tab control how much room it needs around a page.
  for (size_t i = 0; i < s->pages.size(); ++i) AddTab(s, s->pages[i], static_cast<int>(i));
  Layout(sheet, s);
  // Sized to its pages now: a pop-up sheet opens centred over its owner.
  if (!s->child) NvCentreWindow(sheet, GetWindow(sheet, GW_OWNER));
  SetTitle(sheet, s, s->header.dwFlags, s->header.pszCaption);
  int start = 0;
  // The start page is found by title, the last match winning; with no match, or an index out of
  // range, the first page opens.
  if (s->header.dwFlags & PSH_USEPSTARTPAGE) {
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (s->header.pStartPage && s->pages[i]->title == s->header.pStartPage) start = static_cast<int>(i);
  } else if (s->header.nStartPage < s->pages.size()) {
    start = static_cast<int>(s->header.nStartPage);
  }
  // Comes after Layout, because a new page window is placed in pageRect.
  Activate(sheet, s, start);
  if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback) s->header.pfnCallback(sheet, PSCB_INITIALIZED, 0);
}

// A dialog procedure's return value only says that the message was handled; the answer the sender
// sees has to be stored in DWLP_MSGRESULT.
INT_PTR Result(HWND sheet, LRESULT r) {
  SetWindowLongPtr(sheet, DWLP_MSGRESULT, r);
  return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND sheet, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    InitSheet(sheet, reinterpret_cast<SheetState*>(lp));
    return TRUE;
  }
  SheetState* s = SheetOf(sheet);
  if (!s) return FALSE;
  switch (msg) {
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lp);
      if (h->hwndFrom != s->tab) return FALSE;
      // The tab control takes a nonzero answer as a refusal, so the answer is the reverse of
      // MayLeave. TCN_SELCHANGE arrives only if the change was allowed.
      if (h->code == TCN_SELCHANGING) return Result(sheet, !MayLeave(sheet, s));
      if (h->code == TCN_SELCHANGE) Activate(sheet, s, TabCtrl_GetCurSel(s->tab));
      return Result(sheet, 0);
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          if (Apply(sheet, s, true)) Finish(sheet, s, true);
          return TRUE;
        case IDCANCEL:
          Cancel(sheet, s);
          return TRUE;
        case ID_APPLY_NOW:
          Apply(sheet, s, false);
          return TRUE;
        case IDHELP:
          Notify(sheet, CurrentPage(s), PSN_HELP);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      for (HPROPSHEETPAGE p : s->pages) DestroyPage(p);
      s->pages.clear();
      // Removed before the state is freed, so later messages find none. A modal sheet's state
      // stays, as PropertySheetA still reads `applied` from it.
      RemoveProp(sheet, kSheetProp);
      if (!s->modal) delete s;
      return FALSE;
    case PSM_SETCURSEL: {
      auto* p = reinterpret_cast<HPROPSHEETPAGE>(lp);
      // A page handle, when given, takes precedence over the index in wp.
      int i = p ? IndexOf(s, p) : static_cast<int>(wp);
      return Result(sheet, SwitchTo(sheet, s, i));
    }
    case PSM_REMOVEPAGE: {
      auto* p = reinterpret_cast<HPROPSHEETPAGE>(lp);
      int i = p ? IndexOf(s, p) : static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(s->pages.size())) return Result(sheet, FALSE);
      RemovePage(sheet, s, i);
      return Result(sheet, TRUE);
    }
    case PSM_ADDPAGE:
    case PSM_INSERTPAGE: {
      auto* p = reinterpret_cast<HPROPSHEETPAGE>(lp);
      // A page can be in the sheet only once; a second entry would be destroyed along with the
      // first.
      if (!LivePage(p) || IndexOf(s, p) >= 0) return Result(sheet, FALSE);
      int at = static_cast<int>(s->pages.size());
      if (msg == PSM_INSERTPAGE) at = std::clamp(static_cast<int>(wp), 0, at);
      s->pages.insert(s->pages.begin() + at, p);
      AddTab(s, p, at);
      // The current page moves up when something is inserted at or before it: with page 1 current,
      // an insert at 0 makes it 2.
      if (s->cur >= at) ++s->cur;
      TabCtrl_SetCurSel(s->tab, s->cur);
      if (s->cur < 0) Activate(sheet, s, 0);
      return Result(sheet, TRUE);
    }
    case PSM_CHANGED:
      s->changed.insert(reinterpret_cast<HWND>(wp));
      EnableApply(sheet, s);
      return Result(sheet, 0);
    case PSM_UNCHANGED:
      s->changed.erase(reinterpret_cast<HWND>(wp));
      EnableApply(sheet, s);
      return Result(sheet, 0);
    case PSM_APPLY:
      return Result(sheet, Apply(sheet, s, false));
    case PSM_PRESSBUTTON: {
      int id = wp == PSBTN_OK ? IDOK : wp == PSBTN_CANCEL ? IDCANCEL : wp == PSBTN_APPLYNOW ? ID_APPLY_NOW
               : wp == PSBTN_HELP ? IDHELP : 0;
      // Sent as a click, so a press from code takes the same path as one from the user, even when
      // that button was not created.
      if (id) SendMessage(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
      return Result(sheet, 0);
    }
    case PSM_SETTITLE:
      SetTitle(sheet, s, static_cast<DWORD>(wp), reinterpret_cast<LPCSTR>(lp));
      return Result(sheet, 0);
    case PSM_GETTABCONTROL:
      return Result(sheet, reinterpret_cast<LRESULT>(s->tab));
    case PSM_GETCURRENTPAGEHWND:
      // A finished sheet has no current page: that is how the owner of a
      // modeless sheet learns it is time to destroy it.
      return Result(sheet, s->done ? 0 : reinterpret_cast<LRESULT>(CurrentPage(s)));
    case PSM_ISDIALOGMESSAGE: {
      auto* m = reinterpret_cast<MSG*>(lp);
      if (!m) return Result(sheet, FALSE);
      // Tried first, because IsDialogMessage would use up the Tab key for moving between controls.
      if (SheetKey(sheet, s, m)) return Result(sheet, TRUE);
      return Result(sheet, IsDialogMessage(sheet, m));
    }
    case PSM_PAGETOINDEX:
      return Result(sheet, IndexOf(s, reinterpret_cast<HPROPSHEETPAGE>(lp)));
    case PSM_INDEXTOPAGE:
      return Result(sheet, wp < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wp]) : 0);
    case PSM_HWNDTOINDEX:
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (s->pages[i]->hwnd && s->pages[i]->hwnd == reinterpret_cast<HWND>(wp)) return Result(sheet, static_cast<LRESULT>(i));
      return Result(sheet, -1);
    case PSM_INDEXTOHWND:
      return Result(sheet, wp < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wp]->hwnd) : 0);
  }
  return FALSE;
}

}  // namespace
}  // namespace nv::controls

using namespace nv::controls;

extern "C" HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  // A structure that ends just before pfnCallback is accepted; anything shorter lacks fields read
  // below.
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEA, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new _PSP;
  p->desc.assign(reinterpret_cast<const BYTE*>(page), reinterpret_cast<const BYTE*>(page) + page->dwSize);
  // A shorter description is filled out with zeros so that every field of the structure can be
  // read.
  p->desc.resize(std::max<size_t>(p->desc.size(), sizeof(PROPSHEETPAGEA)));
  PROPSHEETPAGEA* d = p->Desc();
  size_t limit = 0;
  // Read now for the caption, and again when the window is made, so the template and its module
  // must stay valid until then.
  const BYTE* t = PageTemplate(d, &limit);
  TemplateInfo info;
  if (!t || !ReadTemplate(t, limit, &info)) {
    delete p;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  p->title = info.caption;
  // A title given with PSP_USETITLE replaces the template's caption, whether it is text or a
  // string resource.
  if ((d->dwFlags & PSP_USETITLE) && d->pszTitle) {
    if (IS_INTRESOURCE(d->pszTitle)) NvLoadString(d->hInstance, static_cast<UINT>(reinterpret_cast<uintptr_t>(d->pszTitle)), p->title);
    else p->title = d->pszTitle;
  }
  if ((d->dwFlags & PSP_USECALLBACK) && d->pfnCallback) d->pfnCallback(nullptr, PSPCB_ADDREF, d);
  std::lock_guard<std::mutex> l(g_pagesLock);
  g_pages.insert(p);
  return p;
}

extern "C" BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!LivePage(page)) return FALSE;
  DestroyPage(page);
  return TRUE;
}

extern "C" INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
  if (!header || header->dwSize < offsetof(PROPSHEETHEADERA, pfnCallback)) return -1;
  auto* s = new SheetState;
  // Fields beyond the caller's dwSize stay zero.
  memcpy(&s->header, header, std::min<size_t>(header->dwSize, sizeof(PROPSHEETHEADERA)));
  s->modal = !(header->dwFlags & PSH_MODELESS);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE p = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // The step is the first description's dwSize, so callers can extend the structure, provided
      // all entries have the same size.
      auto* d = reinterpret_cast<const PROPSHEETPAGEA*>(reinterpret_cast<const BYTE*>(header->ppsp) +
                                                          static_cast<size_t>(i) * header->ppsp->dwSize);
      p = CreatePropertySheetPageA(d);
    } else if (LivePage(header->phpage[i])) {
      p = header->phpage[i];
    }
    // Pages that could not be made, or whose handles are not live, are left out, so later pages
    // get lower indexes than in the header.
    if (p) s->pages.push_back(p);
  }
  // The sheet's own template: empty, the layout is done in pixels once the
  // pages are known. The callback may restyle it (a child sheet).
  struct {
    // The three zero words must follow the template directly: they stand for no menu, the default
    // dialog class and an empty title.
    DLGTEMPLATE t;
    WORD menu = 0, cls = 0, title = 0;
    WORD pad = 0;
  } tmpl{};
  tmpl.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPCHILDREN;
  tmpl.t.dwExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
    header->pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&tmpl.t));
  // A child window cannot also be a pop-up, so the frame styles are dropped if the callback asked
  // for WS_CHILD.
  if (tmpl.t.style & WS_CHILD) {
    tmpl.t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    tmpl.t.style |= DS_CONTROL;
    tmpl.t.dwExtendedStyle &= ~WS_EX_DLGMODALFRAME;
  }
  if (!s->modal) {
    HWND sheet = CreateDialogIndirectParam(header->hInstance, &tmpl.t, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(s));
    if (!sheet) {
      // On failure the sheet's pages are destroyed too, including those the caller passed as
      // handles.
      for (HPROPSHEETPAGE p : s->pages) DestroyPage(p);
      delete s;
      return -1;
    }
    // A child sheet is not shown here; its visibility depends on its style and its owner.
    if (!(tmpl.t.style & WS_CHILD)) ShowWindow(sheet, SW_SHOW);
    return reinterpret_cast<INT_PTR>(sheet);
  }
  HWND outer = t_modalSheet;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, ModalFilter, nullptr, GetCurrentThreadId());
  // The filter learns its sheet from the sheet's first message.
  INT_PTR r = DialogBoxIndirectParam(header->hInstance, &tmpl.t, header->hwndParent,
                                     [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
                                       if (m == WM_INITDIALOG) t_modalSheet = d;
                                       return SheetProc(d, m, w, l);
                                     },
                                     reinterpret_cast<LPARAM>(s));
  if (hook) UnhookWindowsHookEx(hook);
  t_modalSheet = outer;
  // Read before the state is deleted.
  bool applied = s->applied;
  delete s;
  if (r < 0) return -1;
  return r > 0 || applied ? 1 : 0;
}
