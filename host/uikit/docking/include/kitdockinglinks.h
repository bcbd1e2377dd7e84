// What the docking code asks of the toolbars and menus above it. The
// toolbars fill the table when the program starts (one of the docking
// code's needs, kitdockingneeds.h); a missing entry is
// skipped, so the docking code alone knows of no customizing, no open menu
// and no toolbar to offer options for or to discard.
//
// Whether a bar is a toolbar or a menu bar, and what its customize button
// offers, the bar answers itself (CKitBaseControlBar::IsToolBar and its
// neighbours).
#pragma once

#include <mfc.h>

class CKitBaseControlBar;

struct KitDockingLinks {
  // TRUE while the toolbars are customized: a bar's context menus stay shut
  // and a floating frame's caption offers only its close button.
  BOOL (*isCustomizing)() = nullptr;
  // TRUE while a popup menu of the framework is open: no caption tip shows
  // and an auto-hidden pane stays out.
  BOOL (*isMenuOpen)() = nullptr;
  // The open popup menu's window, null when none is open: a click on a
  // floating frame closes it.
  CWnd* (*activeMenu)() = nullptr;
  // The shadows of the open popup menus are drawn again (what lay under
  // them changed).
  void (*updateMenuShadows)() = nullptr;
  // Opens the options menu of a floating toolbar (adding and removing its
  // buttons, customizing) at the screen point, owned by the frame it floats in.
  void (*showToolbarOptions)(CWnd* pMiniFrame, CKitBaseControlBar* pBar, CPoint ptScreen) = nullptr;
  // Draws the border of the frame a toolbar floats in (window coordinates).
  void (*drawFloatingToolbarBorder)(CDC* pDC, CKitBaseControlBar* pBar, CRect rectBorder,
                                    CRect rectBorderSize) = nullptr;
  // A bar is torn off the menu, which has just been hidden: the button that
  // opened the menu is drawn again.
  void (*onMenuTornOff)(CWnd* pMenu) = nullptr;
  // A torn-off toolbar that is not to stay goes: out of the frame's list,
  // its window destroyed, deleted when the list held it.
  void (*discardTornOffToolbar)(CWnd* pFrame, CKitBaseControlBar* pBar) = nullptr;
  // The bar with the id that a rebar holds as a child window; null when the
  // bar is no rebar or holds no such bar.
  CKitBaseControlBar* (*findBarInReBar)(CKitBaseControlBar* pBar, UINT nID) = nullptr;
};
KitDockingLinks& KitGetDockingLinks();

// The table's questions, FALSE while nothing answers them.
BOOL KitToolbarsCustomizing();
BOOL KitMenuOpen();
CWnd* KitActiveMenu();
void KitUpdateMenuShadows();
