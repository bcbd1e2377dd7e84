// Component categories: the standard categories manager stores categories
// under HKCR\Component Categories\{catid} (one value per locale, named by the
// locale in hexadecimal) and a class's categories under
// HKCR\CLSID\{clsid}\Implemented Categories and \Required Categories.
#pragma once

#include <com/automation.h>

typedef struct tagCATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
} CATEGORYINFO, *LPCATEGORYINFO;

NV_INTERFACE(IEnumCATEGORYINFO) : public IUnknown {
  STDMETHOD(Next)(ULONG celt, CATEGORYINFO* rgelt, ULONG* pceltFetched) = 0;
  STDMETHOD(Skip)(ULONG celt) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumCATEGORYINFO** ppenum) = 0;
};
NV_DECLARE_UUID(IEnumCATEGORYINFO, "0002E011-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_IEnumCATEGORYINFO, "0002E011-0000-0000-C000-000000000046");

NV_INTERFACE(ICatRegister) : public IUnknown {
  STDMETHOD(RegisterCategories)(ULONG cCategories, CATEGORYINFO* rgCategoryInfo) = 0;
  STDMETHOD(UnRegisterCategories)(ULONG cCategories, CATID* rgcatid) = 0;
  STDMETHOD(RegisterClassImplCategories)(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
  STDMETHOD(UnRegisterClassImplCategories)(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
  STDMETHOD(RegisterClassReqCategories)(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
  STDMETHOD(UnRegisterClassReqCategories)(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
};
NV_DECLARE_UUID(ICatRegister, "0002E012-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_ICatRegister, "0002E012-0000-0000-C000-000000000046");

NV_INTERFACE(ICatInformation) : public IUnknown {
  STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** ppenumCategoryInfo) = 0;
  STDMETHOD(GetCategoryDesc)(REFCATID rcatid, LCID lcid, LPWSTR* pszDesc) = 0;
  // cImplemented or cRequired of (ULONG)-1 leaves that side unchecked.
  STDMETHOD(EnumClassesOfCategories)(ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                     const CATID* rgcatidReq, IEnumGUID** ppenumClsid) = 0;
  STDMETHOD(IsClassOfCategories)(REFCLSID rclsid, ULONG cImplemented, const CATID* rgcatidImpl, ULONG cRequired,
                                 const CATID* rgcatidReq) = 0;
  STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) = 0;
  STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) = 0;
};
NV_DECLARE_UUID(ICatInformation, "0002E013-0000-0000-C000-000000000046");
NV_DEFINE_GUID(IID_ICatInformation, "0002E013-0000-0000-C000-000000000046");

// Served by the platform itself, with no registration.
NV_DEFINE_GUID(CLSID_StdComponentCategoriesMgr, "0002E005-0000-0000-C000-000000000046");
