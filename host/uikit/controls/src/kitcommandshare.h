// What the colour and calendar controls share: a value chosen for a
// command reaches every button of that command on any toolbar and every
// bar that reports it; a bar torn off a popup belongs to its window.
#pragma once

#include <mfc.h>

#include <utility>

#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittoolbardiscard.h"

namespace kit_controls {

// Calls f with every button of the class that carries the command, on any
// toolbar, other than `except`.
template <class Button, class F>
void ForEachCommandButton(UINT uiCmd, const CKitToolbarButton* except, F&& f) {
  CObList buttons;
  CKitToolBar::GetCommandButtons(uiCmd, buttons);
  for (POSITION pos = buttons.GetHeadPosition(); pos;) {
    auto* button = dynamic_cast<Button*>(buttons.GetNext(pos));
    if (button && button != except) f(*button);
  }
}

// Calls f with every toolbar of the class that reports the command.
template <class Bar, class F>
void ForEachCommandBar(UINT uiCmd, F&& f) {
  CObList& toolbars = CKitToolBar::GetAllToolbars();
  for (POSITION pos = toolbars.GetHeadPosition(); pos;) {
    auto* bar = dynamic_cast<Bar*>(toolbars.GetNext(pos));
    if (bar && bar->GetCommandID() == uiCmd) f(*bar);
  }
}

// A drop-down button of a colour or a date: it shows its text on menu bars
// and in menus, is a menu item inside a popup, and always draws its arrow.
inline void DropDownParentChanged(CKitToolbarMenuButton& button, CWnd* pWndParent) {
  button.CKitToolbarButton::OnParentChanged(pWndParent);
  if (pWndParent) {
    if (pWndParent->IsKindOf(RUNTIME_CLASS(CKitMenuBar))) button.m_bShowText = TRUE;
    button.m_bInPopupMenu = pWndParent->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar));
    if (button.m_bInPopupMenu) button.m_bShowText = TRUE;
  }
  button.m_bShowArrow = TRUE;
  button.m_pParentBar = pWndParent;
}

// A bar torn off a popup: it goes with its window until a frame lists it.
template <class Bar>
class TornOffBar : public Bar, public CKitTornOffBarLink {
 public:
  template <class... Args>
  explicit TornOffBar(Args&&... args) : Bar(std::forward<Args>(args)...) {}
  BOOL m_bWindowMade = FALSE;
  void SetDeleteWithWindow(BOOL bDelete) override { m_bWindowMade = bDelete; }

 protected:
  void PostNcDestroy() override {
    if (m_bWindowMade) delete this;
  }
};

}  // namespace kit_controls
