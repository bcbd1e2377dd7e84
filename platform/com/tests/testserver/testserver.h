// The in-process test server's classes, interfaces and identifiers, shared
// by the server module and the tests that load it.
#pragma once

#include <com.h>

#define NVTEST_CLSID_WIDGET "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C1}"
#define NVTEST_CLSID_SINGLETON "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C2}"
#define NVTEST_LIBID "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C3}"
#define NVTEST_CATID "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C4}"
#define NVTEST_IID_WIDGET "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C5}"
#define NVTEST_IID_EVENTS "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C6}"
#define NVTEST_IID_COUNTER "{7E3F8A10-2B4C-4D5E-9F60-718293A4B5C7}"

NV_DEFINE_GUID(CLSID_TestWidget, NVTEST_CLSID_WIDGET);
NV_DEFINE_GUID(CLSID_TestSingleton, NVTEST_CLSID_SINGLETON);
NV_DEFINE_GUID(LIBID_TestWidgetLib, NVTEST_LIBID);
NV_DEFINE_GUID(CATID_TestTransports, NVTEST_CATID);

// The widget's registry script (resource 101).
inline constexpr char kTestWidgetScript[] =
    "HKCR\n"
    "{\n"
    "  NvTest.Widget.1 = s 'TestWidget Class'\n"
    "  {\n"
    "    CLSID = s '" NVTEST_CLSID_WIDGET "'\n"
    "  }\n"
    "  NvTest.Widget = s 'TestWidget Class'\n"
    "  {\n"
    "    CLSID = s '" NVTEST_CLSID_WIDGET "'\n"
    "    CurVer = s 'NvTest.Widget.1'\n"
    "  }\n"
    "  NoRemove CLSID\n"
    "  {\n"
    "    ForceRemove " NVTEST_CLSID_WIDGET " = s 'TestWidget Class'\n"
    "    {\n"
    "      ProgID = s 'NvTest.Widget.1'\n"
    "      VersionIndependentProgID = s 'NvTest.Widget'\n"
    "      InprocServer32 = s '%MODULE%'\n"
    "      {\n"
    "        val ThreadingModel = s 'Apartment'\n"
    "      }\n"
    "      'TypeLib' = s '" NVTEST_LIBID "'\n"
    "      val Revision = d 3\n"
    "    }\n"
    "  }\n"
    "}\n";

// The widget's dual interface.
struct ITestWidget : public IDispatch {
  STDMETHOD(Add)(LONG a, LONG b, LONG* sum) = 0;
  STDMETHOD(get_Name)(BSTR* pName) = 0;
  STDMETHOD(put_Name)(BSTR name) = 0;
  // Sends `count` events: OnData with a byte array of `size` bytes (0, 1, 2 ...) each, then OnText.
  STDMETHOD(Fire)(LONG count, LONG size) = 0;
};
NV_DECLARE_UUID(ITestWidget, NVTEST_IID_WIDGET);
NV_DEFINE_GUID(IID_ITestWidget, NVTEST_IID_WIDGET);

// The widget's outgoing interface (vtable, automation-compatible).
struct _ITestWidgetEvents : public IUnknown {
  STDMETHOD(OnData)(VARIANT data) = 0;
  STDMETHOD(OnText)(BSTR text) = 0;
};
NV_DECLARE_UUID(_ITestWidgetEvents, NVTEST_IID_EVENTS);
NV_DEFINE_GUID(IID__ITestWidgetEvents, NVTEST_IID_EVENTS);

// The singleton's interface: a counter shared by every client.
struct ITestCounter : public IUnknown {
  STDMETHOD(Next)(LONG* value) = 0;
};
NV_DECLARE_UUID(ITestCounter, NVTEST_IID_COUNTER);
NV_DEFINE_GUID(IID_ITestCounter, NVTEST_IID_COUNTER);

// Exported by the server: its objects alive now (every object it created that
// has not been destroyed yet).
typedef LONG (*NvTestLiveObjectsFn)();
