// The visual-style wrapper: sixteen theme classes opened through whatever
// provider the optional-services table holds.
#include "kitthememanager.h"

#include <cstdio>
#include <string>

#include "kitcontrols.h"
#include "kitdocking.h"

namespace {

// ASCII case folding is all the names we compare need.
std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// The base name of a style file: no directory, no extension.
std::u16string BaseName(const std::u16string& path) {
  // Either kind of slash ends the directory, and only the last dot starts the extension:
  // "themes\Luna.msstyles" gives "Luna", and "a.b.msstyles" gives "a.b".
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

constexpr int kAccentColorHint = 3823;

}  // namespace

CKitWinXPThemeManager::CKitWinXPThemeManager() {
  const KitOptionalServices& s = KitGetOptionalServices();
  // A single function is enough to count as a provider, so any of the others may still be null.
  // That is why each use below tests its own pointer.
  m_bProvider = s.pfnOpenThemeData || s.pfnCloseThemeData || s.pfnDrawThemeBackground || s.pfnGetThemeColor ||
                s.pfnGetThemeSysColor || s.pfnGetCurrentThemeName || s.pfnGetWindowTheme;
  if (!m_bProvider) return;
  m_fnOpenThemeData = s.pfnOpenThemeData;
  m_fnCloseThemeData = s.pfnCloseThemeData;
  m_fnDrawThemeBackground = s.pfnDrawThemeBackground;
  m_fnGetThemeColor = s.pfnGetThemeColor;
  m_fnGetThemeSysColor = s.pfnGetThemeSysColor;
  m_fnGetCurrentThemeName = s.pfnGetCurrentThemeName;
  m_fnGetWindowTheme = s.pfnGetWindowTheme;
  OpenThemes();
}

CKitWinXPThemeManager::~CKitWinXPThemeManager() {
  if (m_bProvider) CloseThemes();
}

void CKitWinXPThemeManager::OpenThemes() {
  if (!m_bProvider) return;
  // Handles from an earlier call are closed before new ones replace them, so calling this again
  // after a change of style leaks none. The handle fields must hold null or an open handle by the
  // first call.
  CloseThemes();
  if (!m_fnOpenThemeData || !m_fnCloseThemeData || !m_fnDrawThemeBackground) return;
  // The main window may not exist yet; the classes are then opened for no window. A class that
  // can't be opened leaves a null handle, which the drawing methods test before they paint.
  CWnd* main = AfxGetMainWnd();
  HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
  m_htToolBar = m_fnOpenThemeData(hwnd, u"TOOLBAR");
  m_htButton = m_fnOpenThemeData(hwnd, u"BUTTON");
  m_htStatus = m_fnOpenThemeData(hwnd, u"STATUS");
  m_htWindow = m_fnOpenThemeData(hwnd, u"WINDOW");
  m_htRebar = m_fnOpenThemeData(hwnd, u"REBAR");
  m_htComboBox = m_fnOpenThemeData(hwnd, u"COMBOBOX");
  m_htProgress = m_fnOpenThemeData(hwnd, u"PROGRESS");
  m_htHeader = m_fnOpenThemeData(hwnd, u"HEADER");
  m_htScrollBar = m_fnOpenThemeData(hwnd, u"SCROLLBAR");
  m_htExplorerBar = m_fnOpenThemeData(hwnd, u"EXPLORERBAR");
  m_htTreeView = m_fnOpenThemeData(hwnd, u"TREEVIEW");
  m_htStartPanel = m_fnOpenThemeData(hwnd, u"STARTPANEL");
  m_htTaskBand = m_fnOpenThemeData(hwnd, u"TASKBAND");
  m_htTaskBar = m_fnOpenThemeData(hwnd, u"TASKBAR");
  m_htSpin = m_fnOpenThemeData(hwnd, u"SPIN");
  m_htTab = m_fnOpenThemeData(hwnd, u"TAB");
}

void CKitWinXPThemeManager::CloseThemes() {
  // The fields keep their old values after closing. A caller must therefore fill them again, as
  // OpenThemes does, or be finished with the object, as the destructor is; closing twice in a row
  // would pass the same handles again.
  if (!m_fnCloseThemeData) return;
  // Field order, with the status class closed before the button class.
  HTHEME order[] = {m_htToolBar,    m_htRebar,       m_htStatus,   m_htButton,     m_htWindow,   m_htComboBox,
                    m_htProgress,   m_htHeader,      m_htScrollBar, m_htExplorerBar, m_htTreeView, m_htStartPanel,
                    m_htTaskBand,   m_htTaskBar,     m_htSpin,     m_htTab};
  for (HTHEME h : order)
    if (h) m_fnCloseThemeData(h);
}

void CKitWinXPThemeManager::DrawPart(HTHEME theme, CDC* pDC, int part, int state, const CRect& rect) {
  // Without a DC or a drawing function nothing happens. The theme handle isn't tested here, so
  // callers check it first.
  if (m_fnDrawThemeBackground && pDC) m_fnDrawThemeBackground(theme, pDC->GetSafeHdc(), part, state, &rect, nullptr);
}

BOOL CKitWinXPThemeManager::DrawThemedPushButton(CDC* pDC, CRect rect, CKitButton* pButton, UINT) {
  // FALSE tells the caller that nothing was painted and that it must draw the button some other
  // way.
  if (!m_htButton) return FALSE;
  int state = 1;
  // The first match wins: disabled, then pressed or checked, then highlighted, then focused. A
  // button without a window can still be drawn pressed or highlighted.
  if (pButton && pButton->GetSafeHwnd() && !pButton->IsWindowEnabled()) {
    state = 4;
  } else if (pButton && (pButton->IsPressed() || pButton->IsChecked() ||
                         (pButton->GetSafeHwnd() && pButton->GetCheck()))) {
    state = 3;
  } else if (pButton && pButton->IsHighlighted()) {
    state = 2;
  } else if (pButton && pButton->GetSafeHwnd() && CWnd::GetFocus() == pButton) {
    state = 5;
  }
  // The parent's background goes first, so it shows wherever the themed part leaves pixels
  // unpainted.
  if (pButton) globalData.DrawParentBackground(pButton, pDC, rect);
  DrawPart(m_htButton, pDC, 1, state, rect);
  return TRUE;
}

BOOL CKitWinXPThemeManager::DrawThemedStatusProgress(CDC* pDC, CKitStatusBar*, CRect rectProgress,
                                                     int nProgressTotal, int nProgressCurr, COLORREF, COLORREF,
                                                     COLORREF, BOOL bProgressText) {
  if (!m_htProgress) return FALSE;
  DrawPart(m_htProgress, pDC, 1, 0, rectProgress);
  // A total of zero leaves an empty bar and still counts as drawn; it must return before the
  // divisions below.
  if (nProgressTotal == 0) return TRUE;
  // The filled part lies three pixels inside the frame. A bar 206 wide leaves 200, so 50 of 200
  // fills 50 pixels and the text reads 25%. Fractions are cut off: 1 of 3 reads 33%.
  CRect chunk = rectProgress;
  chunk.DeflateRect(3, 3);
  // In 64 bits: a count of bytes times a width overflows an int.
  chunk.right = chunk.left + static_cast<int>(static_cast<long long>(chunk.Width()) * nProgressCurr / nProgressTotal);
  DrawPart(m_htProgress, pDC, 3, 0, chunk);
  if (bProgressText && pDC) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld%%", static_cast<long long>(nProgressCurr) * 100 / nProgressTotal);
    const COLORREF old = pDC->SetTextColor(globalData.clrBtnText);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(text, rectProgress, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(old);
  }
  return TRUE;
}

BOOL CKitWinXPThemeManager::DrawThemedComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                                      BOOL bIsHighlighted) {
  if (!m_htComboBox) return FALSE;
  // Disabled outranks dropped, and dropped outranks highlighted.
  DrawPart(m_htComboBox, pDC, 1, bDisabled ? 4 : bIsDropped ? 3 : bIsHighlighted ? 2 : 1, rect);
  return TRUE;
}

BOOL CKitWinXPThemeManager::DrawThemedComboBorder(CDC* pDC, CRect rect, BOOL, BOOL bIsDropped,
                                                  BOOL bIsHighlighted) {
  // The window class only serves as a sign that a style is open. At rest no frame is drawn, yet
  // the answer is TRUE, so the caller adds none either.
  if (!m_htWindow) return FALSE;
  if ((bIsDropped || bIsHighlighted) && pDC) {
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(rect, globalData.clrHilite, globalData.clrHilite);
  }
  return TRUE;
}

BOOL CKitWinXPThemeManager::DrawThemedCheckBox(CDC* pDC, CRect rect, BOOL bHighlighted, BOOL bChecked,
                                               BOOL bEnabled) {
  if (!m_htButton) return FALSE;
  // A checked box uses the unchecked state plus four: 1, 2 and 4 become 5, 6 and 8.
  int state;
  if (!bEnabled) state = bChecked ? 8 : 4;
  else if (bHighlighted) state = bChecked ? 6 : 2;
  else state = bChecked ? 5 : 1;
  DrawPart(m_htButton, pDC, 3, state, rect);
  return TRUE;
}

// Answers -1 when the style can't be asked, 0 for a style or scheme not listed here, and 1 to 3
// for the known schemes. CKitVisualManager2003 relies on these numbers.
int CKitWinXPThemeManager::GetThemeColorScheme() {
  if (!m_fnGetCurrentThemeName) return -1;
  // The buffers start zeroed and are offered one element short, so the names end in a zero even
  // when they fill the space.
  WCHAR file[256] = {}, scheme[256] = {};
  if (FAILED(m_fnGetCurrentThemeName(file, 255, scheme, 255, nullptr, 0))) return -1;
  if (Lower(BaseName(file)) != u"luna") return 0;
  // This extra test runs only when colours can be read and the button class is open. A failed read
  // or a hint of 1 makes the style count as 0, whatever its scheme is called.
  if (m_fnGetThemeColor && m_htButton) {
    COLORREF hint = 0;
    if (FAILED(m_fnGetThemeColor(m_htButton, 1, 0, kAccentColorHint, &hint)) || hint == 1) return 0;
  }
  const std::u16string name = Lower(scheme);
  if (name == u"normalcolor") return 1;
  if (name == u"homestead") return 2;
  if (name == u"metallic") return 3;
  return 0;
}
