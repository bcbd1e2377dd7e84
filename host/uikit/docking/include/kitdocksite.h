// The dock site: the frame a bar docks in, as the bars and mini frames see
// it. Every framework frame implements it.
#pragma once

#include <mfc.h>

class CKitDockManager;
class CKitBaseControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;

// A frame that carries a dock manager of its own: every framework frame. The
// bars and mini frames ask it through these hooks; the answers of a site
// without them leave the bar to its own way.
class CKitDockSite {
 public:
  virtual ~CKitDockSite() = default;
  virtual CKitDockManager* GetDockSiteManager() = 0;
  // Whether the site lays out bars of its own beside the docked ones (a
  // caption bar), and takes one at the end of its list.
  virtual BOOL TakesLayoutBars() const { return FALSE; }
  virtual void AddLayoutBar(CKitBaseControlBar* /*pBar*/) {}
  // A dock bar changed: TRUE when the site laid its docked bars out again
  // (FALSE leaves it to the frame's own layout).
  virtual BOOL AdjustSiteLayout() { return FALSE; }
  // A bar moved, docked or left: the frame lays out its docked bars (through
  // its dock manager) and its client area in the room they leave. FALSE
  // from a site that leaves it to its dock manager alone.
  virtual BOOL AdjustDockingLayoutOfSite(HDWP /*hdwp*/) { return FALSE; }
  // Whether the top-level frame lets a docking bar's caption button or a
  // mini frame's close it.
  virtual BOOL AllowCloseDockingBar(CKitDockingControlBar* /*pBar*/) { return TRUE; }
  virtual BOOL AllowCloseMiniFrame(CKitMiniFrameWnd* /*pMiniFrame*/) { return TRUE; }
  // A mini frame the site owns moved: the answer of the site's dock manager
  // (FALSE from a site that does not follow its mini frames).
  virtual BOOL NotifyMiniFrameMoved(CWnd* /*pMiniFrame*/) { return FALSE; }
};

// The dock site a window is, null for any other window. Every site is a
// frame window, so other windows are ruled out without a cast.
CKitDockSite* KitDockSiteOf(CWnd* pWnd);
