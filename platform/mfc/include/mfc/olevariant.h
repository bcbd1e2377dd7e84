// VARIANT and SAFEARRAY wrappers of the MFC-style layer, and the exception
// that carries a failed COM result.
#pragma once

#include <com/automation.h>
#include <mfc/cstring.h>
#include <mfc/exceptions.h>

typedef const VARIANT* LPCVARIANT;

class NVAPI COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
  SCODE m_sc;
  static SCODE PASCAL Process(const CException* pAnyException);
};

[[noreturn]] NVAPI void AfxThrowOleException(SCODE sc);

// A VARIANT that clears itself. Text is UTF-8 on the C++ side (VT_BSTR inside).
class NVAPI COleVariant : public tagVARIANT {
 public:
  COleVariant() { VariantInit(this); }
  COleVariant(const VARIANT& varSrc);
  COleVariant(const COleVariant& varSrc);
  COleVariant(LPCSTR lpszSrc);
  COleVariant(const CString& strSrc);
  COleVariant(BYTE nSrc);
  // VT_I2 or VT_BOOL.
  COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);
  // VT_I4 or VT_ERROR (an int, as LONG is here).
  COleVariant(LONG lSrc, VARTYPE vtSrc = VT_I4);
  COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);
  COleVariant(double dblSrc);
  ~COleVariant() { VariantClear(this); }

  const COleVariant& operator=(const VARIANT& varSrc);
  const COleVariant& operator=(const COleVariant& varSrc);
  const COleVariant& operator=(LPCSTR lpszSrc);
  const COleVariant& operator=(short nSrc);
  const COleVariant& operator=(long lSrc);
  const COleVariant& operator=(double dblSrc);
  bool operator==(const VARIANT& varSrc) const;

  void Clear() { VariantClear(this); }
  // Converts in place (to vtNew) or from pSrc; throws COleException on failure.
  void ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr);
  void Attach(VARIANT& varSrc);
  VARIANT Detach();
  operator LPVARIANT() { return this; }
  operator LPCVARIANT() const { return this; }
  // The text of a VT_BSTR (empty for other types).
  CString GetText() const;
};

// A VARIANT holding a SAFEARRAY. Failures throw COleException.
class NVAPI COleSafeArray : public tagVARIANT {
 public:
  COleSafeArray() { VariantInit(this); }
  COleSafeArray(const VARIANT& varSrc);
  COleSafeArray(const COleSafeArray& saSrc);
  ~COleSafeArray() { VariantClear(this); }
  COleSafeArray& operator=(const COleSafeArray&) = delete;

  void CreateOneDim(VARTYPE vtSrc, DWORD dwElements, const void* pvSrcData = nullptr, long nLBound = 0);
  DWORD GetOneDimSize();
  void ResizeOneDim(DWORD dwElements);
  void AccessData(void** ppvData);
  void UnaccessData();
  DWORD GetDim();
  long GetElemSize();
  void GetLBound(DWORD dwDim, long* pLBound);
  void GetUBound(DWORD dwDim, long* pUBound);
  void Attach(VARIANT& varSrc);
  VARIANT Detach();
  void Clear();
  operator LPVARIANT() { return this; }
  operator LPCVARIANT() const { return this; }
};
