// Drawing through the desktop's visual style, when there is one. The entry
// points come from the theme provider installed in the optional-services
// table; with none installed every drawing operation answers FALSE and the
// colour scheme is -1, so each caller falls back on its own drawing.
#pragma once

#include <mfc.h>

#include "kitglobals.h"

class CKitButton;
class CKitStatusBar;

class CKitWinXPThemeManager {
 public:
  CKitWinXPThemeManager();
  virtual ~CKitWinXPThemeManager();
  CKitWinXPThemeManager(const CKitWinXPThemeManager&) = delete;
  CKitWinXPThemeManager& operator=(const CKitWinXPThemeManager&) = delete;

  virtual BOOL DrawThemedPushButton(CDC* pDC, CRect rect, CKitButton* pButton, UINT uiState);
  virtual BOOL DrawThemedStatusProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress, int nProgressTotal,
                                        int nProgressCurr, COLORREF clrBar, COLORREF clrProgressBarDest,
                                        COLORREF clrProgressText, BOOL bProgressText);
  virtual BOOL DrawThemedComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped,
                                         BOOL bIsHighlighted);
  virtual BOOL DrawThemedComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted);
  virtual BOOL DrawThemedCheckBox(CDC* pDC, CRect rect, BOOL bHighlighted, BOOL bChecked, BOOL bEnabled);
  // -1 no visual style, 0 an unknown style or scheme, 1 to 3 the three
  // standard schemes of the standard style.
  virtual int GetThemeColorScheme();

  // Closes and reopens every class against the main window of the moment.
  void OpenThemes();
  // Closes the open classes; the handles keep their values until reopened.
  void CloseThemes();
  // A provider is installed (it stands where a theme module would be loaded).
  BOOL HasThemeProvider() const { return m_bProvider; }

  HTHEME m_htToolBar = nullptr;
  HTHEME m_htRebar = nullptr;
  HTHEME m_htButton = nullptr;
  HTHEME m_htStatus = nullptr;
  HTHEME m_htWindow = nullptr;
  HTHEME m_htComboBox = nullptr;
  HTHEME m_htProgress = nullptr;
  HTHEME m_htHeader = nullptr;
  HTHEME m_htScrollBar = nullptr;
  HTHEME m_htExplorerBar = nullptr;
  HTHEME m_htTreeView = nullptr;
  HTHEME m_htStartPanel = nullptr;
  HTHEME m_htTaskBand = nullptr;
  HTHEME m_htTaskBar = nullptr;
  HTHEME m_htSpin = nullptr;
  HTHEME m_htTab = nullptr;
  // Never loaded by name here: stays NULL.
  HINSTANCE m_hUxThemeModule = nullptr;

  HTHEME(WINAPI* m_fnOpenThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* m_fnCloseThemeData)(HTHEME) = nullptr;
  HRESULT(WINAPI* m_fnDrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* m_fnGetThemeColor)(HTHEME, int, int, int, COLORREF*) = nullptr;
  COLORREF(WINAPI* m_fnGetThemeSysColor)(HTHEME, int) = nullptr;
  HRESULT(WINAPI* m_fnGetCurrentThemeName)(LPWSTR, int, LPWSTR, int, LPWSTR, int) = nullptr;
  HTHEME(WINAPI* m_fnGetWindowTheme)(HWND) = nullptr;

 protected:
  void DrawPart(HTHEME theme, CDC* pDC, int part, int state, const CRect& rect);

 private:
  BOOL m_bProvider = FALSE;
};
