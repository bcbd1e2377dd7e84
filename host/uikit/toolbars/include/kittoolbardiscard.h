// Taking a toolbar away for good, as the frames do with a user-defined bar
// that is deleted and the menus with a torn-off bar that is not to stay.
#pragma once

#include <mfc.h>

class CKitToolBar;

// Out of its dock bar or floating frame, its window destroyed, and deleted.
void KitDiscardToolbar(CKitToolBar* pToolBar);
// A torn-off bar that is not to stay: out of its frame's list, its window
// destroyed, and deleted when the list held it (a bar no frame listed
// deletes itself with its window, if it is one that does).
void KitDiscardTearOffToolbar(CWnd* pFrame, CKitToolBar* pToolBar);

// What a bar torn off a popup menu lets the menu tell it: it deletes itself
// with its window until a frame lists it, and the listing frame owns it from
// then on. Every class of bar a popup builds for tearing off takes it.
class CKitTornOffBarLink {
 public:
  virtual void SetDeleteWithWindow(BOOL bDelete) = 0;

 protected:
  ~CKitTornOffBarLink() = default;
};
