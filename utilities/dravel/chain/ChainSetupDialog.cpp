// The chain setup dialog window. The platform has no dialog manager yet, so
// the window part is not built; its logic (CChainSetupModel) is complete and
// tested, and this entry point reports a cancelled dialog.
#include "DravelChain.h"

#include <win/styles.h>

INT_PTR ShowChainSetupDialog(HWND, const std::u16string&, std::u16string*) { return IDCANCEL; }
