/*
 * Puts fake theme functions in place of the ones the framework calls through its table of optional
 * services, and records what they are asked. The static functions receive no context argument, so
 * they find their instance through current_, which the constructor sets. A handle from Open is the
 * address of a name and open-flag pair, which Close, DrawBackground and GetColor read back. The
 * table is shared by the whole process, so the fake lasts as long as the object, and the
 * destructor puts the saved entries back.
 */
#include "kitfaketheme.h"

#include <memory>

namespace kit {

FakeThemeProvider* FakeThemeProvider::current_ = nullptr;

namespace {
// Each wide character is cut to one char, which keeps plain ASCII class names intact. A null
// pointer gives an empty string.
std::string Narrow(LPCWSTR s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s);
  return out;
}
void Widen(const std::string& s, LPWSTR out, int cch) {
  if (!out || cch <= 0) return;
  int i = 0;
  // One place is kept for the terminator: with cch 4, "Normal" arrives as "Nor".
  for (; i < cch - 1 && i < static_cast<int>(s.size()); ++i) out[i] = static_cast<WCHAR>(s[i]);
  out[i] = 0;
}
}  // namespace

FakeThemeProvider::FakeThemeProvider(unsigned entries) {
  KitOptionalServices& s = KitGetOptionalServices();
  // The whole table is copied before the first entry changes, so the destructor can restore it in
  // one assignment.
  saved_ = s;
  savedGlobalParent_ = globalData.pfnDrawThemeParentBackground;
  current_ = this;
  // An entry left out of the mask becomes null even if a real function was there, which lets a
  // test act out a system without it.
  s.pfnOpenThemeData = (entries & kOpen) ? &Open : nullptr;
  s.pfnCloseThemeData = (entries & kClose) ? &Close : nullptr;
  s.pfnDrawThemeBackground = (entries & kDrawBackground) ? &DrawBackground : nullptr;
  s.pfnGetThemeColor = (entries & kGetColor) ? &GetColor : nullptr;
  s.pfnGetThemeSysColor = (entries & kGetSysColor) ? &GetSysColor : nullptr;
  s.pfnGetCurrentThemeName = (entries & kGetThemeName) ? &GetThemeName : nullptr;
  s.pfnGetWindowTheme = (entries & kGetWindowTheme) ? &GetWindowTheme : nullptr;
  s.pfnDrawThemeParentBackground = (entries & kDrawParentBackground) ? &DrawParentBackground : nullptr;
  // globalData keeps its own copy of this pointer, so both places must be changed together and
  // restored together.
  globalData.pfnDrawThemeParentBackground = s.pfnDrawThemeParentBackground;
}

FakeThemeProvider::~FakeThemeProvider() {
  KitGetOptionalServices() = saved_;
  globalData.pfnDrawThemeParentBackground = savedGlobalParent_;
  if (current_ == this) current_ = nullptr;
}

void FakeThemeProvider::SetAccents() {
  SetColor("BUTTON", 1, 0, 3823, kAccents[0]);
  SetColor("BUTTON", 2, 0, 3823, kAccents[1]);
  SetColor("WINDOW", 18, 0, 3821, kAccents[2]);
  SetColor("BUTTON", 2, 0, 3822, kAccents[3]);
  SetColor("BUTTON", 1, 5, 3823, kAccents[4]);
}

int FakeThemeProvider::Opens(const std::string& cls) const {
  auto it = opens_.find(cls);
  return it == opens_.end() ? 0 : it->second;
}
int FakeThemeProvider::Closes(const std::string& cls) const {
  auto it = closes_.find(cls);
  return it == closes_.end() ? 0 : it->second;
}
int FakeThemeProvider::OpenNow() const {
  int n = 0;
  for (const auto& h : handles_) n += h->second ? 1 : 0;
  return n;
}

HTHEME WINAPI FakeThemeProvider::Open(HWND, LPCWSTR cls) {
  FakeThemeProvider* p = current_;
  if (!p) return nullptr;
  const std::string name = Narrow(cls);
  // A class listed as missing gets a null handle and is not counted as opened.
  if (p->missing_.count(name)) return nullptr;
  ++p->opens_[name];
  // Each pair has its own allocation, so its address stays valid as a handle when the vector
  // grows. Closed pairs stay in the list, which is how Close recognises a second close.
  p->handles_.push_back(std::make_unique<std::pair<std::string, bool>>(name, true));
  return p->handles_.back().get();
}

HRESULT WINAPI FakeThemeProvider::Close(HTHEME h) {
  FakeThemeProvider* p = current_;
  if (!p || !h) return E_HANDLE;
  auto* entry = static_cast<std::pair<std::string, bool>*>(h);
  // The pointer is compared with the handles given out before it is read, so an unknown one is
  // refused without being touched.
  for (const auto& owned : p->handles_)
    if (owned.get() == entry) {
      if (!entry->second) return E_HANDLE;
      entry->second = false;
      ++p->closes_[entry->first];
      return S_OK;
    }
  return E_HANDLE;
}

HRESULT WINAPI FakeThemeProvider::DrawBackground(HTHEME h, HDC hdc, int part, int state, const RECT* rect,
                                                 const RECT*) {
  FakeThemeProvider* p = current_;
  if (!p || !h || !rect) return E_INVALIDARG;
  auto* entry = static_cast<std::pair<std::string, bool>*>(h);
  p->draws_.push_back({entry->first, part, state, CRect(*rect)});
  HBRUSH brush = ::CreateSolidBrush(PartColour(part, state));
  ::FillRect(hdc, rect, brush);
  ::DeleteObject(brush);
  return S_OK;
}

HRESULT WINAPI FakeThemeProvider::GetColor(HTHEME h, int part, int state, int prop, COLORREF* color) {
  FakeThemeProvider* p = current_;
  if (!p || !h || !color) return E_INVALIDARG;
  auto* entry = static_cast<std::pair<std::string, bool>*>(h);
  // The match is exact on class, part, state and property: a colour set for state 0 is not found
  // when state 5 is asked for.
  auto it = p->colors_.find(std::make_tuple(entry->first, part, state, prop));
  if (it == p->colors_.end()) return E_FAIL;
  *color = it->second;
  return S_OK;
}

COLORREF WINAPI FakeThemeProvider::GetSysColor(HTHEME, int index) { return ::GetSysColor(index); }

HRESULT WINAPI FakeThemeProvider::GetThemeName(LPWSTR file, int cchFile, LPWSTR scheme, int cchScheme, LPWSTR size,
                                               int cchSize) {
  FakeThemeProvider* p = current_;
  if (!p || p->nameFails_) return E_FAIL;
  Widen(p->file_, file, cchFile);
  Widen(p->scheme_, scheme, cchScheme);
  Widen("Normal", size, cchSize);
  return S_OK;
}

HTHEME WINAPI FakeThemeProvider::GetWindowTheme(HWND hwnd) {
  FakeThemeProvider* p = current_;
  // This handle is a member's address and not in handles_, so OpenNow does not count it and Close
  // answers E_HANDLE for it.
  return p && hwnd && p->themedWindows_.count(hwnd) ? &p->windowTheme_ : nullptr;
}

HRESULT WINAPI FakeThemeProvider::DrawParentBackground(HWND, HDC, const RECT*) { return E_NOTIMPL; }

}  // namespace kit
