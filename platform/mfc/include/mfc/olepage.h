// Property pages of controls and the frame that shows them.
//
// A COlePropertyPage is a child dialog made from its template when the frame
// activates it; its DoDataExchange pairs DDX_ calls with DDP_ calls that read
// the controls' properties (by name) when the page opens and write them to
// every object when the page applies.
#pragma once

#include <mfc/dialog.h>
#include <mfc/olectl.h>

#include <vector>

class NVAPI COlePropertyPage : public CDialog, public nv::mfc::ole::IComObjectHost {
  DECLARE_DYNAMIC(COlePropertyPage)
 public:
  COlePropertyPage(UINT idDlg, UINT idCaption);
  ~COlePropertyPage() override;

  // The objects the page edits (no references added).
  LPDISPATCH* GetObjectArray(ULONG* pnObjects);
  void SetModifiedFlag(BOOL bModified = TRUE);
  BOOL IsModified() const { return m_bDirty; }
  CString GetCaption() const;

  ULONG ExternalAddRef() override;
  ULONG ExternalRelease() override;
  HRESULT ExternalQueryInterface(REFIID riid, void** ppv) override;
  AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }

  class XPage;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override {}

 private:
  friend class XPage;
  UINT m_idDlg;
  UINT m_idCaption;
  std::atomic<ULONG> m_dwRef{0};
  AFX_MODULE_STATE* m_pModuleState;
  XPage* m_pXPage;
  IPropertyPageSite* m_pPageSite = nullptr;
  std::vector<LPDISPATCH> m_objects;
  BOOL m_bDirty = FALSE;
};

// Property exchange between a page's member and a property of its objects,
// by the property's name: loading reads the first object, saving writes all.
NVAPI void AFXAPI DDP_Text(CDataExchange* pDX, int nCtrlID, CString& member, LPCSTR pszPropName);
NVAPI void AFXAPI DDP_Text(CDataExchange* pDX, int nCtrlID, short& member, LPCSTR pszPropName);

// Shows the pages of the objects in a modal frame with OK, Cancel and Apply.
STDAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                              LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID, LCID lcid, DWORD dwReserved,
                              LPVOID pvReserved);

// The frame's buttons are IDOK, IDCANCEL and the Apply id below. Tests press
// them from a hook the frame calls once it shows its first page, installed
// through the test library (<win/propframetest.h>).
#define AFX_IDC_PROPFRAME_APPLY 0x3021
typedef void (*AFX_PROPFRAME_HOOK)(HWND hFrame);
