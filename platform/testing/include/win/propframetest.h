// Test support of property frames (OleCreatePropertyFrame): a hook the frame
// calls once it shows its first page, from which a test presses its buttons
// (IDOK, IDCANCEL, AFX_IDC_PROPFRAME_APPLY). In the test library
// nvplatform_testing, which only tests and test kits link.
#pragma once
#include <mfc/olepage.h>

// Installs the hook (NULL removes it); returns the one it replaces.
NVAPI AFX_PROPFRAME_HOOK AFXAPI AfxOleSetPropertyFrameHook(AFX_PROPFRAME_HOOK pfn);
