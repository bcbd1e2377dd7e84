// Access to the resources of the current module, used by the MFC-style
// classes: the program's, or a shared object's while its code runs in its
// module state.
#pragma once

#include <mfc/cstring.h>
#include <win/types.h>

#include <vector>

class CWinApp;
class CWnd;
struct AFX_MODULE_STATE;

namespace nv::mfc {

// The string resource nID of the current module; false when there is none.
bool LoadStringResource(UINT nID, CString& rString);

// The handles and application object of the shared object whose module
// state the thread runs in; null (false) while it runs in the program's.
HINSTANCE ModuleInstance();
HINSTANCE ModuleResource();
bool SetModuleResource(HINSTANCE h);
CWinApp* ModuleApp();
// The shared object's state the thread runs in, null for the program's.
AFX_MODULE_STATE* DllModuleState();
// Control items of dialog templates (braced class ids): split off before the
// dialog is made, created before OnInitDialog, bound by DDX_Control.
bool PrepareControlItems(const CWnd* pDlg, const void* tmpl, std::vector<BYTE>& stripped);
void CreatePendingControls(CWnd* pDlg);
void ForgetControlItems(const CWnd* pDlg);
bool BindControlSite(CWnd* pParent, int nIDC, CWnd& rControl);
// Releases the controls a window hosts (when it is destroyed).
void DestroyControlContainer(HWND hWnd);
// Runs a scope in a module's state (none: leaves the thread's as it is).
class ModuleStateScope {
 public:
  explicit ModuleStateScope(AFX_MODULE_STATE* p);
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  AFX_MODULE_STATE* m_prev;
  bool m_switched;
};

}  // namespace nv::mfc
