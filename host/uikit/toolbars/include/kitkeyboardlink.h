// What the toolbars ask of the keyboard manager: the text of a command's
// shortcut key for tooltips, and which keys are printable for mnemonics.
// The frames fill where the application's keyboard manager is found
// (KitToolbarsNeeds::keyboardManager); tests put a fake in its place.
// Without one, tooltips carry no shortcut and mnemonics fold ASCII.
#pragma once

#include <mfc.h>

class CKitKeyboardLink {
 public:
  virtual ~CKitKeyboardLink() = default;
  // The key text of the command's first accelerator in that frame's table.
  virtual BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame, BOOL bIsDefaultFrame) = 0;
  virtual BOOL IsKeyPrintable(UINT nChar) { return nChar >= 0x20 && nChar != 0x7F; }
  virtual UINT TranslateCharToUpper(UINT nChar) { return (nChar >= 'a' && nChar <= 'z') ? nChar - 'a' + 'A' : nChar; }

  // The application's keyboard manager, null while it has none.
  static CKitKeyboardLink* Get();
};
