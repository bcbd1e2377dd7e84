// The keyboard manager: shortcut tables in the registry and key texts.
#include "kitkeyboardmanager.h"

#include <cctype>
#include <vector>


#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitmdiframewnd.h"
#include "kitoleframes.h"
#include "kitregistry.h"
#include "kittoolbar.h"

// Keeps the application's shortcut tables: it stores them in the registry, loads them back,
// replaces them in document templates and frames, and finds and spells out the keys of a command.
// Loading, saving and resetting share one walk over the multi-document templates that have a
// table, followed by the main or given frame. Each replacement goes through SetAccelTable, which
// hands over the new handle and destroys the old one. Key lookups read two static copies of
// tables, renewed when a frame shows up with another handle.
CKitKeyboardManager::AccelCache CKitKeyboardManager::m_mainCache;
CKitKeyboardManager::AccelCache CKitKeyboardManager::m_childCache;
BOOL CKitKeyboardManager::m_bAllAccelerators = FALSE;
CString CKitKeyboardManager::m_strDelimiter = "; ";

namespace {

// Frees the caches when the process ends, after the framework's own
// clean-up may already have done so.
struct CacheCleaner {
  ~CacheCleaner() { CKitKeyboardManager::CleanUp(); }
} g_cacheCleaner;

// The first call only asks for the number of records. A handle that yields none gives an empty
// vector, which SaveAccelTable takes as a failure.
std::vector<ACCEL> CopyTable(HACCEL hAccel) {
  const int count = ::CopyAcceleratorTable(hAccel, nullptr, 0);
  std::vector<ACCEL> records(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) ::CopyAcceleratorTable(hAccel, records.data(), count);
  return records;
}

// No separator is added, so the path must end with its own. Number 128 gives a key ending in
// ZIDKeyboard-128; number 0 stands for the frame's table.
CString KeyPath(LPCTSTR lpszPath, int nId) {
  CString key;
  key.Format("%sZIDKeyboard-%d", lpszPath, nId);
  return key;
}

}  // namespace

// One manager is expected at a time. It registers itself globally, and Link reaches it through
// that registration.
CKitKeyboardManager::CKitKeyboardManager() {
  ASSERT(KitGetFramesManagers().pKeyboardManager == nullptr);
  KitGetFramesManagers().pKeyboardManager = this;
}

CKitKeyboardManager::~CKitKeyboardManager() {
  // Unregisters only itself; if another manager has taken the place, that one stays.
  if (KitGetFramesManagers().pKeyboardManager == this) KitGetFramesManagers().pKeyboardManager = nullptr;
}

// The link is a member of the manager, so the pointer lasts only as long as the manager does.
CKitKeyboardLink* CKitKeyboardManager::Link() {
  CKitKeyboardManager* manager = KitGetFramesManagers().pKeyboardManager;
  return manager != nullptr ? &manager->m_link : nullptr;
}

// Calls fn for the templates but only returns the frame, since callers treat it differently.
// Single-document templates and those without a table are passed over; a frame without a table
// comes back as null.
template <typename Fn>
CFrameWnd* CKitKeyboardManager::WalkTables(CFrameWnd* pDefaultFrame, Fn fn) {
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pDocManager != nullptr) {
    for (POSITION pos = app->m_pDocManager->GetFirstDocTemplatePosition(); pos != nullptr;) {
      CDocTemplate* pTemplate = app->m_pDocManager->GetNextDocTemplate(pos);
      ASSERT(pTemplate != nullptr);
      auto* pMulti = DYNAMIC_DOWNCAST(CMultiDocTemplate, pTemplate);
      if (pMulti == nullptr || pMulti->m_hAccelTable == nullptr) continue;
      ASSERT(pMulti->m_nIDResource != 0);
      fn(pMulti);
    }
  }
  CFrameWnd* frame = pDefaultFrame;
  if (frame == nullptr && app != nullptr) frame = DYNAMIC_DOWNCAST(CFrameWnd, app->m_pMainWnd);
  return frame != nullptr && frame->m_hAccelTable != nullptr ? frame : nullptr;
}

// A table with no usable stored copy stays as it is, and that is not an error: the result is TRUE
// in either case.
BOOL CKitKeyboardManager::LoadState(LPCTSTR lpszProfileName, CFrameWnd* pDefaultFrame) {
  const CString path = MakeRegistryPath("KitKeyboardManager", lpszProfileName);
  CFrameWnd* frame = WalkTables(pDefaultFrame, [&](CMultiDocTemplate* pTemplate) {
    // Must start as null, because LoadAccelTable tells success by the handle having been filled
    // in.
    HACCEL hAccel = nullptr;
    if (LoadAccelTable(path, static_cast<int>(pTemplate->m_nIDResource), hAccel))
      SetAccelTable(pTemplate, hAccel, nullptr);
  });
  if (frame != nullptr) {
    HACCEL hAccel = nullptr;
    if (LoadAccelTable(path, 0, hAccel)) SetAccelTable(nullptr, hAccel, frame);
  }
  return TRUE;
}

BOOL CKitKeyboardManager::SaveState(LPCTSTR lpszProfileName, CFrameWnd* pDefaultFrame) {
  const CString path = MakeRegistryPath("KitKeyboardManager", lpszProfileName);
  // Every table is written; one that does not reach the registry fails the
  // save.
  BOOL saved = TRUE;
  CFrameWnd* frame = WalkTables(pDefaultFrame, [&](CMultiDocTemplate* pTemplate) {
    // The save stands on the left of && so that it still runs after an earlier failure; the other
    // way round the first failure would skip all later tables.
    saved = SaveAccelTable(path, static_cast<int>(pTemplate->m_nIDResource), pTemplate->m_hAccelTable) && saved;
  });
  if (frame != nullptr) saved = SaveAccelTable(path, 0, frame->m_hAccelTable) && saved;
  return saved;
}

// Windows copies the records, so the caller keeps its array. A size of zero makes the creation
// fail and changes nothing.
BOOL CKitKeyboardManager::UpdateAccelTable(CMultiDocTemplate* pTemplate, LPACCEL lpAccel, int nSize,
                                           CFrameWnd* pDefaultFrame) {
  ASSERT(lpAccel != nullptr);
  if (lpAccel == nullptr) return FALSE;
  HACCEL hAccelNew = ::CreateAcceleratorTable(lpAccel, nSize);
  if (hAccelNew == nullptr) {
    TRACE("Can't create accelerator table!\n");
    return FALSE;
  }
  if (!SetAccelTable(pTemplate, hAccelNew, pDefaultFrame)) {
    ::DestroyAcceleratorTable(hAccelNew);
    // Nobody took the new handle, so it has been destroyed here; after success it belongs to the
    // template or frame.
    return FALSE;
  }
  return TRUE;
}

// With a template the frame argument must be null; without one the given frame is used, or else
// the main window. TRUE means the new handle has been taken over, FALSE that it still belongs to
// the caller.
BOOL CKitKeyboardManager::SetAccelTable(CMultiDocTemplate* pTemplate, HACCEL hAccelNew, CFrameWnd* pDefaultFrame) {
  ASSERT(hAccelNew != nullptr);
  if (hAccelNew == nullptr) return FALSE;
  HACCEL hAccelOld = nullptr;
  if (pTemplate != nullptr) {
    ASSERT(pDefaultFrame == nullptr);
    hAccelOld = pTemplate->m_hAccelTable;
    ASSERT(hAccelOld != nullptr);
    pTemplate->m_hAccelTable = hAccelNew;
    // Frames of the template's views that still use the old table follow.
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
      CDocument* doc = pTemplate->GetNextDoc(pos);
      for (POSITION vpos = doc->GetFirstViewPosition(); vpos != nullptr;) {
        CView* view = doc->GetNextView(vpos);
        CFrameWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
        // Only frames sharing the template's old table change; one with a table of its own keeps
        // it.
        if (frame != nullptr && frame->m_hAccelTable == hAccelOld) frame->m_hAccelTable = hAccelNew;
      }
    }
  } else {
    CFrameWnd* frame = pDefaultFrame;
    if (frame == nullptr && AfxGetApp() != nullptr) frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetApp()->m_pMainWnd);
    if (frame == nullptr) {
      TRACE("Accelerator table not found!\n");
      return FALSE;
    }
    hAccelOld = frame->m_hAccelTable;
    frame->m_hAccelTable = hAccelNew;
  }
  // Destroyed last, when the owners found above have let go of it, and not at all if the same
  // handle was passed in again.
  if (hAccelOld != nullptr && hAccelOld != hAccelNew) ::DestroyAcceleratorTable(hAccelOld);
  return TRUE;
}

// Goes back to the tables in the resources. A template or frame whose resource has no table keeps
// its present one.
void CKitKeyboardManager::ResetAll() {
  HINSTANCE module = AfxGetResourceHandle();
  WalkTables(nullptr, [&](CMultiDocTemplate* pTemplate) {
    if (HACCEL hAccel = ::LoadAccelerators(module, MAKEINTRESOURCE(pTemplate->m_nIDResource)))
      SetAccelTable(pTemplate, hAccel, nullptr);
  });
  CWinApp* app = AfxGetApp();
  auto* main = app != nullptr ? DYNAMIC_DOWNCAST(CFrameWnd, app->m_pMainWnd) : nullptr;
  if (main == nullptr || main->m_hAccelTable == nullptr) return;
  // A frame has no template to take the resource id from, so it is asked of the three known frame
  // classes. For others the id stays 0 and the frame's table is left alone.
  UINT uiResId = 0;
  if (auto* mdi = DYNAMIC_DOWNCAST(CKitMDIFrameWnd, main))
    uiResId = mdi->GetDefaultResId();
  else if (auto* sdi = DYNAMIC_DOWNCAST(CKitFrameWnd, main))
    uiResId = sdi->GetDefaultResId();
  else if (auto* inPlace = DYNAMIC_DOWNCAST(CKitOleIPFrameWnd, main))
    uiResId = inPlace->GetDefaultResId();
  if (uiResId == 0) return;
  if (HACCEL hAccel = ::LoadAccelerators(module, MAKEINTRESOURCE(uiResId))) SetAccelTable(nullptr, hAccel, nullptr);
}

// A null or empty table counts as a failed save.
BOOL CKitKeyboardManager::SaveAccelTable(LPCTSTR lpszPath, int nId, HACCEL hAccel) {
  ASSERT(hAccel != nullptr);
  if (hAccel == nullptr) return FALSE;
  std::vector<ACCEL> records = CopyTable(hAccel);
  if (records.empty()) return FALSE;
  // The stored form is the six-byte record: flags, pad, key, command.
  std::vector<BYTE> bytes(records.size() * 6, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    // Written byte by byte, low byte first, so the format does not hang on the layout of ACCEL.
    // Ctrl+S (flags 0x09, key 0x53) with command 0xE103 becomes 09 00 53 00 03 E1.
    BYTE* p = bytes.data() + 6 * i;
    p[0] = records[i].fVirt;
    p[2] = static_cast<BYTE>(records[i].key);
    p[3] = static_cast<BYTE>(records[i].key >> 8);
    p[4] = static_cast<BYTE>(records[i].cmd);
    p[5] = static_cast<BYTE>(records[i].cmd >> 8);
  }
  // A table that did not reach the registry is a failed save.
  return KitSaveRegistryState(KeyPath(lpszPath, nId), [&](CKitRegistry& reg) {
    return reg.Write("Accelerators", bytes.data(), static_cast<UINT>(bytes.size()));
  });
}

// The handle must come in null and is still null if nothing usable was stored. With 20 bytes
// stored, 20 / 6 gives three records and the last two bytes are ignored.
BOOL CKitKeyboardManager::LoadAccelTable(LPCTSTR lpszPath, int nId, HACCEL& hAccel) {
  ASSERT(hAccel == nullptr);
  return KitLoadRegistryState(KeyPath(lpszPath, nId), [&](CKitRegistry& reg) {
    BYTE* data = nullptr;
    UINT size = 0;
    if (reg.Read("Accelerators", &data, &size) && data != nullptr) {
      // An incomplete last record is dropped.
      std::vector<ACCEL> records(size / 6);
      for (size_t i = 0; i < records.size(); ++i) {
        const BYTE* p = data + 6 * i;
        records[i].fVirt = p[0];
        records[i].key = static_cast<WORD>(p[2] | (p[3] << 8));
        records[i].cmd = static_cast<WORD>(p[4] | (p[5] << 8));
        // A forbidden command keeps its key, assigned to nothing.
        if (!CKitToolBar::IsCommandAllowed(records[i].cmd)) records[i].cmd = 0;
      }
      if (!records.empty()) hAccel = ::CreateAcceleratorTable(records.data(), static_cast<int>(records.size()));
    }
    // The array handed out by the read is owned here and is freed on failure as well.
    delete[] data;
    return hAccel != nullptr;
  });
}

// The handle alone decides whether the copy is current; for the handle already held, the table is
// not read again.
void CKitKeyboardManager::RefreshAccelCache(AccelCache& cache, HACCEL hAccel) {
  ASSERT(hAccel != nullptr);
  if (hAccel == nullptr || hAccel == cache.hSource) return;
  delete[] cache.pAccel;
  cache.pAccel = nullptr;
  cache.nCount = ::CopyAcceleratorTable(hAccel, nullptr, 0);
  if (cache.nCount > 0) {
    cache.pAccel = new ACCEL[cache.nCount];
    ::CopyAcceleratorTable(hAccel, cache.pAccel, cache.nCount);
  } else {
    cache.nCount = 0;
  }
  // Remembered for an empty table too, so that it is not queried at each lookup.
  cache.hSource = hAccel;
}

// Gives the first matching key, or all of them joined by the delimiter when m_bAllAccelerators is
// on, as in "Ctrl+C; Ctrl+Insert". The result tells whether a record matched, whatever its text.
BOOL CKitKeyboardManager::FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame,
                                                 BOOL bIsDefaultFrame) {
  str.Empty();
  if (pWndFrame == nullptr) return FALSE;
  HACCEL hAccel = pWndFrame->GetDefaultAccelerator();
  if (hAccel == nullptr) return FALSE;
  // Separate copies for main and child frames keep alternating lookups from throwing out each
  // other's table.
  AccelCache& cache = bIsDefaultFrame ? m_mainCache : m_childCache;
  RefreshAccelCache(cache, hAccel);
  BOOL found = FALSE;
  for (int i = 0; i < cache.nCount; ++i) {
    if (cache.pAccel[i].cmd != uiCmd) continue;
    found = TRUE;
    CString key;
    CKitKeyHelper(&cache.pAccel[i]).Format(key);
    if (!str.IsEmpty()) str += m_strDelimiter;
    str += key;
    if (!m_bAllAccelerators) break;
  }
  return found;
}

// The flags must be equal as a whole: a record with 0x0B (FNOINVERT set) does not match a query
// with 0x09.
BOOL CKitKeyboardManager::IsKeyHandled(WORD nKey, BYTE fVirt, CFrameWnd* pWndFrame, BOOL bIsDefaultFrame) {
  if (pWndFrame == nullptr) return FALSE;
  HACCEL hAccel = pWndFrame->GetDefaultAccelerator();
  if (hAccel == nullptr) return FALSE;
  AccelCache& cache = bIsDefaultFrame ? m_mainCache : m_childCache;
  RefreshAccelCache(cache, hAccel);
  for (int i = 0; i < cache.nCount; ++i)
    if (cache.pAccel[i].key == nKey && cache.pAccel[i].fVirt == fVirt) return TRUE;
  return FALSE;
}

// Translates the key with the present keyboard state, so a held Ctrl or Shift counts. Dead keys
// give a negative result and are not printable.
BOOL CKitKeyboardManager::IsKeyPrintable(UINT nChar) {
  BYTE state[256];
  ::GetKeyboardState(state);
  CWinThread* thread = AfxGetThread();
  HKL layout = ::GetKeyboardLayout(thread != nullptr ? thread->m_nThreadID : 0);
  WORD chars[2] = {0, 0};
  const UINT scan = ::MapVirtualKeyEx(nChar, MAPVK_VK_TO_VSC, layout);
  return ::ToAsciiEx(nChar, scan, state, chars, 0, layout) > 0;
}

UINT CKitKeyboardManager::TranslateCharToUpper(UINT nChar) {
  const BOOL alt = (::GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
  // Numeric pad codes overlap lower-case letters: VK_NUMPAD5 is 0x65, the code of 'e', and would
  // end up as 'E' without this translation.
  if ((nChar >= VK_NUMPAD0 && nChar <= VK_NUMPAD9 && !alt) || CKitToolBar::m_bTranslateLayout) {
    BYTE state[256];
    ::GetKeyboardState(state);
    CWinThread* thread = AfxGetThread();
    HKL layout = ::GetKeyboardLayout(thread != nullptr ? thread->m_nThreadID : 0);
    WORD chars[2] = {0, 0};
    const UINT scan = ::MapVirtualKeyEx(nChar, MAPVK_VK_TO_VSC, layout);
    if (::ToAsciiEx(nChar, scan, state, chars, 1, layout) > 0) {
      char text[2] = {static_cast<char>(chars[0] & 0xFF), 0};
      ::CharUpper(text);
      // The cast keeps characters above 127 positive: 0xC4 comes back as 196 and not as a huge
      // number.
      return static_cast<BYTE>(text[0]);
    }
  }
  if ((nChar >= 'A' && nChar <= 'Z') || alt) return nChar;
  return static_cast<UINT>(toupper(static_cast<int>(nChar)));
}

// The delimiter changes only along with turning the full list on; null keeps the present one.
void CKitKeyboardManager::ShowAllAccelerators(BOOL bShowAll, LPCTSTR lpszDelimiter) {
  m_bAllAccelerators = bShowAll;
  if (bShowAll && lpszDelimiter != nullptr) m_strDelimiter = lpszDelimiter;
}

// The source handles are reset as well, so a later lookup copies its table afresh.
void CKitKeyboardManager::CleanUp() {
  for (AccelCache* cache : {&m_mainCache, &m_childCache}) {
    delete[] cache->pAccel;
    *cache = AccelCache();
  }
}

// ---- key texts -------------------------------------------------------------

void CKitKeyHelper::Format(CString& str) const {
  str.Empty();
  ASSERT(m_lpAccel != nullptr);
  if (m_lpAccel == nullptr) return;
  // Modifiers come in the fixed order Ctrl, Shift, Alt, each followed by a plus sign. Flags 0x0D
  // with key 0x53 read "Ctrl+Shift+S" on an English layout.
  if (m_lpAccel->fVirt & FCONTROL) AddVirtKeyStr(str, VK_CONTROL);
  if (m_lpAccel->fVirt & FSHIFT) AddVirtKeyStr(str, VK_SHIFT);
  if (m_lpAccel->fVirt & FALT) AddVirtKeyStr(str, VK_MENU);
  if (m_lpAccel->fVirt & FVIRTKEY) {
    AddVirtKeyStr(str, m_lpAccel->key, TRUE);
  } else if (m_lpAccel->key != 27) {
    str += static_cast<char>(m_lpAccel->key & 0xFF);
  }
}

void CKitKeyHelper::AddVirtKeyStr(CString& str, UINT uiVirtKey, BOOL bLast) {
  CString name;
  if (uiVirtKey == VK_PAUSE) {
    name = "Pause";
  } else {
    HKL layout = ::GetKeyboardLayout(0);
    // Built like the lParam of a key message, as GetKeyNameText expects: the scan code from bit 16
    // up and a repeat count of 1. Scan code 0x1F gives 0x1F0001.
    LONG lParam = static_cast<LONG>((::MapVirtualKeyEx(uiVirtKey, MAPVK_VK_TO_VSC, layout) << 16) | 1);
    // Codes 0x21 to 0x2F, such as the arrows, Insert and Delete, need the extended bit; otherwise
    // the names of the numeric pad keys sharing their scan codes come back.
    if (uiVirtKey >= 0x21 && uiVirtKey <= 0x2F) lParam |= 1L << 24;
    char buffer[51] = {0};
    ::GetKeyNameText(lParam, buffer, 50);
    name = buffer;
    name.MakeLower();
    // Only the first lower-case letter is raised, so "PAGE DOWN" ends as "Page down"; leading
    // characters that are no letters are stepped over.
    for (int i = 0; i < name.GetLength(); ++i) {
      if (::IsCharLower(name[i])) {
        name.SetAt(i, static_cast<char>(toupper(static_cast<unsigned char>(name[i]))));
        break;
      }
    }
  }
  str += name;
  if (!bLast) str += '+';
}
