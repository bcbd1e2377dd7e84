// CObject, run-time class information and the debugging helpers of the
// MFC-style classes.
//
// Every run-time class registers itself by name when its module is loaded
// (program or shared object) and leaves the registry when the module is
// unloaded, so that an archive can create an object from a class name
// whichever module implements the class.
#pragma once

#include <win/types.h>

#include <cstdarg>

class CObject;
class CArchive;
class CDumpContext;

// Iteration cookie of the collections.
struct NvPosition__ {};
typedef NvPosition__* POSITION;
#define BEFORE_START_POSITION ((POSITION)(intptr_t)-1)

// Schema numbers: the low 16 bits are the number that goes into archives; the
// flag lets a class read objects written with another number.
#define VERSIONABLE_SCHEMA (0x80000000u)

struct NVAPI CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for classes that cannot be serialized
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // unused; the registry keeps its own table

  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // Lookup by name among every class of the process (case-sensitive).
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
  static CObject* CreateObject(LPCSTR lpszClassName);

  // Class record of an archive: WORD schema, WORD name length, name.
  void Store(CArchive& ar) const;
  static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Registers a class for name lookup while its module is loaded.
class NVAPI CRuntimeClassRegistration {
 public:
  explicit CRuntimeClassRegistration(const CRuntimeClass* pClass);
  ~CRuntimeClassRegistration();
  CRuntimeClassRegistration(const CRuntimeClassRegistration&) = delete;
  CRuntimeClassRegistration& operator=(const CRuntimeClassRegistration&) = delete;

 private:
  const CRuntimeClass* m_pClass;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass class##class_name;       \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend NVAPI CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define NV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                         \
  const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class class_name),      \
                                                       (UINT)(wSchema), pfnNew,                         \
                                                       RUNTIME_CLASS(base_class_name), nullptr};        \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }              \
  static const CRuntimeClassRegistration nv_classRegistration_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  NV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)               \
  CObject* PASCAL class_name::CreateObject() { return new class_name; } \
  NV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                       \
  CObject* PASCAL class_name::CreateObject() { return new class_name; }              \
  NV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                             \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));        \
    return ar;                                                                       \
  }

class NVAPI CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();

  BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;

 public:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

NVAPI CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
NVAPI void AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine);

#define DYNAMIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))

// Debug diagnostics. A failed assertion is reported through the hook (stderr
// by default) and execution goes on, as the system's code expects of debug
// checks; traces go to stderr only when NORVALE_TRACE is set.
typedef void (*AFX_ASSERT_HOOK)(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpr);
NVAPI AFX_ASSERT_HOOK AfxSetAssertHook(AFX_ASSERT_HOOK pfnHook);
NVAPI void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpr);
NVAPI void AfxTrace(LPCSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));
NVAPI void AfxTraceV(LPCSTR lpszFormat, va_list args);

#ifndef NDEBUG
#define ASSERT(f) ((f) ? (void)0 : ::AfxAssertFailedLine(__FILE__, __LINE__, #f))
#define VERIFY(f) ASSERT(f)
#define TRACE ::AfxTrace
#define ASSERT_VALID(pOb) ::AfxAssertValidObject((pOb), __FILE__, __LINE__)
#define STATIC_DOWNCAST(class_name, object)                                                       \
  (static_cast<class_name*>(                                                                      \
      (ASSERT((object) == nullptr || (object)->IsKindOf(RUNTIME_CLASS(class_name))), (object))))
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define TRACE(...) ((void)0)
#define ASSERT_VALID(pOb) ((void)0)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
#endif
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define TRACE0(sz) TRACE("%s", sz)
#define TRACE1(sz, p1) TRACE(sz, p1)
#define TRACE2(sz, p1, p2) TRACE(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) TRACE(sz, p1, p2, p3)
#define DEBUG_NEW new

// Debug dump target of CObject::Dump (stderr).
class NVAPI CDumpContext {
 public:
  CDumpContext() = default;
  int GetDepth() const { return m_nDepth; }
  void SetDepth(int nNewDepth) { m_nDepth = nNewDepth; }
  CDumpContext& operator<<(LPCSTR lpsz);
  CDumpContext& operator<<(const void* lp);
  CDumpContext& operator<<(int n);
  CDumpContext& operator<<(UINT u);
  CDumpContext& operator<<(LONGLONG n);
  CDumpContext& operator<<(ULONGLONG n);
  CDumpContext& operator<<(double d);
  CDumpContext& operator<<(const CObject* pOb);
  CDumpContext& operator<<(const CObject& ob);
  void Flush();

 private:
  int m_nDepth = 0;
};

NVAPI extern CDumpContext afxDump;
