// Accelerator tables: the 6-byte ACCEL records, tables made, copied, loaded
// from resources, and TranslateAccelerator.
#include <map>
#include <unordered_map>

#include "menu_internal.h"

namespace nv::user {

namespace {

// Keeps keyboard shortcut tables in process memory and turns key messages into window commands.
// Each handle maps to its own copy of the records, whether they came from a caller's array or a
// resource; a second map remembers which handle a resource already got, so loading it again
// returns the same one. One mutex guards both maps. Translation copies the matching record out
// under that mutex, then checks menus and sends the command with the mutex released.
struct AccelTables {
  std::mutex m;
  std::unordered_map<uintptr_t, std::vector<ACCEL>> tables;
  std::map<std::pair<HINSTANCE, std::string>, HACCEL> loaded;  // resource tables handed out
};

// Allocated on first use and never deleted, so code running during process exit can still reach
// the tables.
AccelTables& A() {
  static AccelTables* a = new AccelTables;
  return *a;
}

// Any other flag bit is dropped when a table is stored: 0x89 becomes 0x09, FCONTROL with FVIRTKEY.
constexpr BYTE kValidFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// The caller holds A().m.
HACCEL NewTableLocked(std::vector<ACCEL> records) {
  HACCEL h = reinterpret_cast<HACCEL>(static_cast<uintptr_t>(AllocHandleValue()));
  for (ACCEL& a : records) a.fVirt &= kValidFlags;
  A().tables[reinterpret_cast<uintptr_t>(h)] = std::move(records);
  return h;
}

bool Matches(const ACCEL& a, const MSG& msg) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  // Bit 29 of lParam is the message's own record that Alt was down.
  const bool alt = (msg.lParam & (1 << 29)) != 0 || GetKeyState(VK_MENU) < 0;
  if (a.fVirt & FVIRTKEY) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (a.key != static_cast<WORD>(msg.wParam)) return false;
    // Modifiers must match exactly: Ctrl+Shift+S does not fire a record that has only FCONTROL.
    return shift == ((a.fVirt & FSHIFT) != 0) && ctrl == ((a.fVirt & FCONTROL) != 0) && alt == ((a.fVirt & FALT) != 0);
  }
  // A character: typed with Alt it comes as WM_SYSCHAR.
  if (msg.message == WM_CHAR) return !(a.fVirt & FALT) && a.key == static_cast<WORD>(msg.wParam);
  // Character records ignore FSHIFT and FCONTROL; the code itself tells 'a' from 'A'.
  if (msg.message == WM_SYSCHAR) return (a.fVirt & FALT) && a.key == static_cast<WORD>(msg.wParam);
  return false;
}

}  // namespace

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

extern "C" {

HACCEL WINAPI CreateAcceleratorTable(LPACCEL paccel, int cAccel) {
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> records(paccel, paccel + cAccel);
  std::lock_guard<std::mutex> l(A().m);
  return NewTableLocked(std::move(records));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  std::lock_guard<std::mutex> l(A().m);
  if (!A().tables.erase(reinterpret_cast<uintptr_t>(hAccel))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Forget the resource entry too, or LoadAccelerators would keep returning the dead handle.
  for (auto it = A().loaded.begin(); it != A().loaded.end(); ++it) {
    if (it->second == hAccel) {
      A().loaded.erase(it);
      break;
    }
  }
  return TRUE;
}

int WINAPI CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  std::lock_guard<std::mutex> l(A().m);
  auto it = A().tables.find(reinterpret_cast<uintptr_t>(hAccelSrc));
  if (it == A().tables.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const auto& t = it->second;
  if (!lpAccelDst) return static_cast<int>(t.size());
  int n = std::min<int>(cAccelEntries, static_cast<int>(t.size()));
  for (int i = 0; i < n; ++i) lpAccelDst[i] = t[static_cast<size_t>(i)];
  // A negative cAccelEntries makes n negative: nothing is copied and the answer is 0.
  return n < 0 ? 0 : n;
}

HACCEL WINAPI LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName) {
  // Resource id 5 is keyed as "#5"; a null name counts as an id and becomes "#0".
  std::string key = IS_INTRESOURCE(lpTableName) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(lpTableName))
                                                : std::string(lpTableName ? lpTableName : "");
  {
    std::lock_guard<std::mutex> l(A().m);
    auto it = A().loaded.find({hInstance, key});
    if (it != A().loaded.end()) return it->second;
  }
  HRSRC res = FindResource(hInstance, lpTableName, RT_ACCELERATOR);
  if (!res) return nullptr;
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(hInstance, res)));
  DWORD size = SizeofResource(hInstance, res);
  // Six bytes a record; a cut-off last record is dropped.
  size_t count = p ? size / 6 : 0;
  if (!count) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> records(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = p + i * 6;
    records[i].fVirt = r[0];
    // Words are little-endian, built bytewise: 0x70 0x00 gives key 0x0070.
    records[i].key = static_cast<WORD>(r[2] | (r[3] << 8));
    records[i].cmd = static_cast<WORD>(r[4] | (r[5] << 8));
  }
  std::lock_guard<std::mutex> l(A().m);
  // The lock was free during the resource lookup, so another thread may have stored this table
  // first; its handle wins and these records are discarded.
  auto it = A().loaded.find({hInstance, key});
  if (it != A().loaded.end()) return it->second;
  HACCEL h = NewTableLocked(std::move(records));
  A().loaded[{hInstance, key}] = h;
  return h;
}

int WINAPI TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (!lpMsg || !hWnd) return 0;
  UINT m = lpMsg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
  ACCEL found{};
  bool match = false;
  {
    std::lock_guard<std::mutex> l(A().m);
    auto it = A().tables.find(reinterpret_cast<uintptr_t>(hAccTable));
    if (it == A().tables.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    for (const ACCEL& a : it->second) {
      if (Matches(a, *lpMsg)) {
        // The first match wins. It is copied because the table may be destroyed once the lock is
        // released, and SendMessage below can run code that takes this non-recursive mutex.
        found = a;
        match = true;
        break;
      }
    }
  }
  if (!match) return 0;
  if (!IsWindowEnabled(hWnd)) return 0;
  // A command of the window's menu runs only while its item is enabled; one of
  // the system menu comes as WM_SYSCOMMAND.
  HWND top = GetAncestor(hWnd, GA_ROOT);
  HMENU menu = top ? GetMenu(top) : nullptr;
  HMENU sys = nullptr;
  if (top && found.cmd >= 0xF000 && (GetWindowLong(top, GWL_STYLE) & WS_SYSMENU)) sys = GetSystemMenu(top, FALSE);
  if (sys && GetMenuState(sys, found.cmd, MF_BYCOMMAND) != 0xFFFFFFFF) {
    // A grayed system command is not sent, yet the key still counts as handled.
    if (!(GetMenuState(sys, found.cmd, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)))
      SendMessage(hWnd, WM_SYSCOMMAND, found.cmd, 0x00010000);
    return 1;
  }
  if (menu && !IsIconic(top)) {
    UINT state = GetMenuState(menu, found.cmd, MF_BYCOMMAND);
    if (state != 0xFFFFFFFF) {
      SendMessage(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      // The WM_INITMENU handler may have enabled, disabled or removed the item, so only the state
      // read afterwards decides.
      state = GetMenuState(menu, found.cmd, MF_BYCOMMAND);
      if (state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED))) return 1;
    }
  }
  // The high word 1 marks an accelerator: command 100 gives wParam 0x00010064. Commands found in
  // no menu are sent too.
  SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(found.cmd, 1), 0);
  return 1;
}

}  // extern "C"
