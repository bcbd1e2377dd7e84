// CObject, run-time classes and the class registry; debug diagnostics.
#include <mfc/archive.h>
#include <mfc/object.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Classes by name. Modules register while they are loaded; the table is
// never destroyed, so a module unloaded during exit can still leave it.
struct ClassRegistry {
  // Guards byName. Registration, removal and FromName each hold it for as long as they touch the
  // table.
  std::mutex lock;
  // The keys are views of each class's own m_lpszClassName, so that text must outlive its entry. A
  // multimap lets two modules register the same name without either losing its entry.
  std::unordered_multimap<std::string_view, const CRuntimeClass*> byName;
};

ClassRegistry& Registry() {
  // Built on the first call, so registrations that run during static initialisation find the table
  // whatever order the translation units are initialised in.
  static ClassRegistry* registry = new ClassRegistry;
  return *registry;
}

}  // namespace

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* pClass) : m_pClass(pClass) {
  ClassRegistry& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  reg.byName.emplace(std::string_view(pClass->m_lpszClassName), pClass);
}

CRuntimeClassRegistration::~CRuntimeClassRegistration() {
  ClassRegistry& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  // Several classes may share the name, so the entry to erase is picked by its pointer; erasing by
  // key would drop the other modules' classes as well.
  auto range = reg.byName.equal_range(std::string_view(m_pClass->m_lpszClassName));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == m_pClass) {
      reg.byName.erase(it);
      // The loop has to end here, because erase has invalidated the iterator it would advance.
      break;
    }
  }
}

CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == nullptr) {
    TRACE("CRuntimeClass::CreateObject: %s is not dynamically creatable\n", m_lpszClassName);
    return nullptr;
  }
  return m_pfnCreateObject();
}

// Follows the m_pBaseClass links to the root and compares addresses, not names. A class counts as
// derived from itself; a null pBaseClass gives FALSE, since the loop ends before null is compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass)
    if (p == pBaseClass) return TRUE;
  return FALSE;
}

// Gives null for a null or unregistered name, and one of the matches when a name is registered
// more than once. The lock is released on return, so the caller relies on the class record staying
// loaded.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  ClassRegistry& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.byName.find(std::string_view(lpszClassName));
  return it == reg.byName.end() ? nullptr : const_cast<CRuntimeClass*>(it->second);
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  CRuntimeClass* pClass = FromName(lpszClassName);
  // FromName has released the registry lock by now, so the new object's constructor may look up
  // classes itself without deadlocking on the non-recursive mutex.
  return pClass == nullptr ? nullptr : pClass->CreateObject();
}

// CObject is the root; it registers like every other class.
const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static const CRuntimeClassRegistration nv_classRegistration_CObject(RUNTIME_CLASS(CObject));

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

CObject::~CObject() = default;

// A schema of 0xFFFF marks a class as not serializable; CObject's own record carries it.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  return pObject != nullptr && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

// ---------------------------------------------------------------------------
// Diagnostics

namespace {

// Reports and returns, so the program runs on after a failed assertion while this hook is
// installed.
void DefaultAssertHook(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpr) {
  std::fprintf(stderr, "%s(%d): assertion failed: %s\n", lpszFileName, nLine, lpszExpr);
}

std::atomic<AFX_ASSERT_HOOK> g_assertHook{DefaultAssertHook};

bool TraceEnabled() {
  // Read once, at the first trace. Any value turns tracing on, even an empty one, and later
  // changes to the environment have no effect.
  static const bool enabled = std::getenv("NORVALE_TRACE") != nullptr;
  return enabled;
}

}  // namespace

// Returns the hook it replaces, so a caller can put it back. Null reinstates the default, which
// keeps g_assertHook non-null and lets AfxAssertFailedLine call it unchecked.
AFX_ASSERT_HOOK AfxSetAssertHook(AFX_ASSERT_HOOK pfnHook) {
  return g_assertHook.exchange(pfnHook != nullptr ? pfnHook : DefaultAssertHook);
}

void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpr) {
  g_assertHook.load()(lpszFileName, nLine, lpszExpr);
}

void AfxAssertValidObject(const CObject* pOb, LPCSTR lpszFileName, int nLine) {
  if (pOb == nullptr) {
    AfxAssertFailedLine(lpszFileName, nLine, "object is not null");
    // The hook may return, so leave before the null pointer is used.
    return;
  }
  pOb->AssertValid();
}

void AfxTraceV(LPCSTR lpszFormat, va_list args) {
  if (!TraceEnabled() || lpszFormat == nullptr) return;
  std::vfprintf(stderr, lpszFormat, args);
}

void AfxTrace(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  AfxTraceV(lpszFormat, args);
  va_end(args);
}

CDumpContext afxDump;

CDumpContext& CDumpContext::operator<<(LPCSTR lpsz) {
  std::fputs(lpsz != nullptr ? lpsz : "(null)", stderr);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const void* lp) {
  std::fprintf(stderr, "%p", lp);
  return *this;
}
CDumpContext& CDumpContext::operator<<(int n) {
  std::fprintf(stderr, "%d", n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(UINT u) {
  std::fprintf(stderr, "%u", u);
  return *this;
}
CDumpContext& CDumpContext::operator<<(LONGLONG n) {
  std::fprintf(stderr, "%lld", static_cast<long long>(n));
  return *this;
}
CDumpContext& CDumpContext::operator<<(ULONGLONG n) {
  std::fprintf(stderr, "%llu", static_cast<unsigned long long>(n));
  return *this;
}
CDumpContext& CDumpContext::operator<<(double d) {
  std::fprintf(stderr, "%g", d);
  return *this;
}
// Dump writes into this same context. A null object prints NULL, whereas a null string prints
// (null).
CDumpContext& CDumpContext::operator<<(const CObject* pOb) {
  if (pOb == nullptr) return *this << "NULL";
  pOb->Dump(*this);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const CObject& ob) { return *this << &ob; }
void CDumpContext::Flush() { std::fflush(stderr); }
