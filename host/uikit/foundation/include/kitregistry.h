// Registry access for every part of the framework that keeps state between
// runs: one open key with typed values, archived objects among them; a
// holder that makes one such object for one load or save; and the path under
// which a framework section lives.
//
//   RegistryHolder holder(0);
//   CKitRegistry& reg = holder.Create(FALSE, TRUE);
//   if (reg.Open(MakeRegistryPath("KitBaseControlBars", nullptr) + "Bar-1")) reg.Read("IsVisible", visible);
#pragma once

#include <mfc.h>

#include <functional>

class CKitRegistry : public CObject {
  DECLARE_DYNCREATE(CKitRegistry)
 public:
  CKitRegistry();
  CKitRegistry(BOOL bAdmin, BOOL bReadOnly);
  ~CKitRegistry() override;

  virtual BOOL EnumValueNames(CStringArray& names);
  virtual BOOL KeyExists(LPCTSTR lpszPath);
  virtual BOOL ValueExists(LPCTSTR lpszValueName);
  virtual BOOL CreateKey(LPCTSTR lpszPath);
  virtual BOOL Open(LPCTSTR lpszPath);
  virtual void Close();
  virtual BOOL DeleteValue(LPCTSTR lpszValue);
  virtual BOOL DeleteKey(LPCTSTR lpszPath, BOOL bAdmin = FALSE);

  virtual BOOL Write(LPCTSTR lpszKey, const CObject* pObj);
  virtual BOOL Write(LPCTSTR lpszKey, CObject& obj);
  virtual BOOL Write(LPCTSTR lpszKey, CObList& list);
  virtual BOOL Write(LPCTSTR lpszKey, LPBYTE pData, UINT nBytes);
  virtual BOOL Write(LPCTSTR lpszKey, LPPOINT& lpPoint);
  virtual BOOL Write(LPCTSTR lpszKey, const RECT& rect);
  virtual BOOL Write(LPCTSTR lpszKey, CWordArray& wcArray);
  virtual BOOL Write(LPCTSTR lpszKey, CStringList& list);
  virtual BOOL Write(LPCTSTR lpszKey, CStringArray& array);
  virtual BOOL Write(LPCTSTR lpszKey, CDWordArray& array);
  virtual BOOL Write(LPCTSTR lpszKey, CByteArray& array);
  virtual BOOL Write(LPCTSTR lpszKey, LPCTSTR lpszVal);
  virtual BOOL Write(LPCTSTR lpszKey, DWORD dwVal);
  virtual BOOL Write(LPCTSTR lpszKey, int iVal);

  virtual BOOL Read(LPCTSTR lpszKey, CObject*& pObj);
  // The same, refusing before anything is made when the stored class is not
  // derived from pRequired (null accepts any class).
  BOOL ReadObjectOf(LPCTSTR lpszKey, CRuntimeClass* pRequired, CObject*& pObj);
  virtual BOOL Read(LPCTSTR lpszKey, CObject& obj);
  virtual BOOL Read(LPCTSTR lpszKey, CObList& list);
  virtual BOOL Read(LPCTSTR lpszKey, BYTE** ppData, UINT* pBytes);
  virtual BOOL Read(LPCTSTR lpszKey, CRect& rect);
  virtual BOOL Read(LPCTSTR lpszKey, LPPOINT& lpPoint);
  virtual BOOL Read(LPCTSTR lpszKey, CByteArray& array);
  virtual BOOL Read(LPCTSTR lpszKey, CWordArray& array);
  virtual BOOL Read(LPCTSTR lpszKey, CDWordArray& array);
  virtual BOOL Read(LPCTSTR lpszKey, CStringArray& array);
  virtual BOOL Read(LPCTSTR lpszKey, CStringList& list);
  virtual BOOL Read(LPCTSTR lpszKey, CString& sVal);
  virtual BOOL Read(LPCTSTR lpszKey, DWORD& dwVal);
  virtual BOOL Read(LPCTSTR lpszKey, int& nVal);
  virtual BOOL EnumSubKeyNames(CStringArray& names);

  // A state blob: one binary value holding what an archive wrote. Writing
  // fails, and leaves the stored value as it was, when `write` throws, writes
  // nothing, or the bytes do not reach the registry. Reading fails when the
  // value is missing or empty or when `read` throws; what `read` changed
  // before it threw stays changed, so a reader that must not lose state on
  // damage reads into fresh objects first.
  BOOL WriteBlob(LPCTSTR lpszKey, const std::function<void(CArchive&)>& write);
  BOOL ReadBlob(LPCTSTR lpszKey, const std::function<void(CArchive&)>& read);

  // A record of the last call, for the caller to look at.
  LONG m_nLastError = ERROR_SUCCESS;
  DWORD m_dwLastType = 0;
  DWORD m_dwLastSize = 0;
  HKEY m_hKey = nullptr;
  BOOL m_bAdmin = FALSE;
  CString m_sPath;
  BOOL m_bReadOnly = FALSE;
  int m_nReserved = 0;

 protected:
  BOOL WriteArchived(LPCTSTR lpszKey, CObject& obj);
  BOOL ReadArchived(LPCTSTR lpszKey, CObject& obj);
  // Reads an array into a fresh one and swaps it in only when the whole
  // value was read: a damaged value leaves the target as it was.
  template <typename TArray>
  BOOL ReadFresh(LPCTSTR lpszKey, TArray& array) {
    TArray fresh;
    if (!ReadArchived(lpszKey, fresh)) return FALSE;
    array.Copy(fresh);
    return TRUE;
  }
  HKEY Root() const { return m_bAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
  void RecordKeyCall(LONG status) {
    m_nLastError = status;
    m_dwLastType = 0;
    m_dwLastSize = 0;
  }
};

// Makes one registry object for one load or save and deletes it (closing its
// key) when it goes out of scope.
class RegistryHolder {
 public:
  explicit RegistryHolder(int nReserved = 0) : m_nReserved(nReserved) {}
  ~RegistryHolder() { delete m_pRegistry; }
  RegistryHolder(const RegistryHolder&) = delete;
  RegistryHolder& operator=(const RegistryHolder&) = delete;

  CKitRegistry& Create(BOOL bAdmin, BOOL bReadOnly);
  // NULL or a class derived from CKitRegistry; applies to holders created
  // afterwards.
  static BOOL SetRegistryClass(CRuntimeClass* pRTC);
  static CRuntimeClass* GetRegistryClass() { return m_pRTIDefault; }

 private:
  CKitRegistry* m_pRegistry = nullptr;
  int m_nReserved;
  static CRuntimeClass* m_pRTIDefault;
};

// The key path of a framework section below the application's key, ending in
// a backslash; a non-empty profile path stands for itself.
CString MakeRegistryPath(LPCTSTR lpszSection, LPCTSTR lpszProfileName);

// One load or save of a part's saved state. A load opens the key at lpszPath
// read-only and fails when there is none; a save creates the key. `body`
// reads or writes the values, and its result is the call's.
BOOL KitLoadRegistryState(LPCTSTR lpszPath, const std::function<BOOL(CKitRegistry&)>& body);
BOOL KitSaveRegistryState(LPCTSTR lpszPath, const std::function<BOOL(CKitRegistry&)>& body);
// The same for a part whose state is one blob, the value lpszValue in the key.
BOOL KitLoadStateBlob(LPCTSTR lpszPath, LPCTSTR lpszValue, const std::function<void(CArchive&)>& read);
BOOL KitSaveStateBlob(LPCTSTR lpszPath, LPCTSTR lpszValue, const std::function<void(CArchive&)>& write);
// Removes the key at lpszPath with everything below it.
BOOL KitDeleteRegistryState(LPCTSTR lpszPath);
