// Standalone controls: run-time classes.
#include "kitcontrols.h"

// Tells the owner window of an edit control about a change by posting EN_CHANGE and then
// EN_UPDATE, so the owner handles them later.
IMPLEMENT_DYNCREATE(CKitEdit, CEdit)

void CKitEdit::NotifyOwnerOfChange() {
  CWnd* owner = GetOwner();
  if (!owner || !owner->GetSafeHwnd()) return;
  const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID());
  owner->PostMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
  owner->PostMessage(WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}
