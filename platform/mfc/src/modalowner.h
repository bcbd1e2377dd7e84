// Who a modal dialog or property sheet of this thread belongs to, and the
// top-level window that goes still with it.
#pragma once
#include <mfc/wnd.h>

namespace nv::mfc {

// The dialog's owner: the top-level window of the parent given, else of the
// application's main window when it is this thread's; null for none.
HWND ModalOwner(CWnd* pParentWnd);

// A dialog of a floating bar or of a modeless window is modal to the whole
// frame: the owner's own top-level owner is disabled as well. Returns the
// window disabled here (to enable again after the dialog), else null.
HWND StillRootOwner(HWND owner);

}  // namespace nv::mfc
