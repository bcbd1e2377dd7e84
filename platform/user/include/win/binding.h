// The one way a window finds the C++ object behind it (C++ only).
//
// Three pieces, all kept in the window manager with the window itself, so
// they vanish with it (a lookup after WM_NCDESTROY gives null, never a stale
// pointer):
//
// - Slots. A window carries one pointer per slot: kObjectSlot for the
//   framework object that owns the window (a CWnd's permanent map entry),
//   kClassSlot for the state a window class keeps for its own windows (the
//   controls). Two slots, so that wrapping a control in an object never
//   disturbs the control's own state.
// - Subclass chain. Any number of (procedure, object) pairs stacked on a
//   window; the outermost sees each message first and passes it inward with
//   CallNextSubclass, the innermost passes it to the procedure the window had
//   before the first one was pushed. Entries leave in any order; when the
//   last leaves, the window gets its own procedure back. Each entry carries
//   its object, so many objects may stack on one window without per-object
//   code thunks.
// - Creation hook. Armed on a thread, it is taken by the next window that
//   thread creates: the object is attached (slot and/or subclass) right after
//   the window exists and before its first message (WM_GETMINMAXINFO,
//   WM_NCCREATE ...), and `attached` tells the object its handle. This is how
//   an object sees its window's whole life, for windows and dialogs alike.
#pragma once
#include <win/user.h>

namespace nv {

enum BindingSlot { kObjectSlot = 0, kClassSlot = 1 };

// Puts `object` in the window's slot. FALSE (nothing changed) when the window
// is unknown, belongs to another process, or the slot holds another object.
NVAPI BOOL BindObject(HWND hwnd, void* object, BindingSlot slot = kObjectSlot);
// Empties the slot; gives back what it held (null when nothing).
NVAPI void* UnbindObject(HWND hwnd, BindingSlot slot = kObjectSlot);
// What the slot holds; null for an unknown or destroyed window.
NVAPI void* BoundObject(HWND hwnd, BindingSlot slot = kObjectSlot);

// A procedure of the subclass chain; `object` is the one it was pushed with.
using SUBCLASSPROC = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object);

// Pushes (proc, object) as the outermost entry. FALSE when the window is
// unknown, belongs to another thread, or the pair is already on it.
NVAPI BOOL PushSubclass(HWND hwnd, SUBCLASSPROC proc, void* object);
// Takes the pair off the chain wherever it is. FALSE when it was not there.
NVAPI BOOL RemoveSubclass(HWND hwnd, SUBCLASSPROC proc, void* object);
// Whether the pair is on the window's chain.
NVAPI BOOL HasSubclass(HWND hwnd, SUBCLASSPROC proc, void* object);
// From inside a subclass procedure: passes the message to the next entry
// inward, or to the window's own procedure after the last.
NVAPI LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct CreationHook {
  void* object = nullptr;          // put in kObjectSlot when `bind` is set
  bool bind = false;
  SUBCLASSPROC proc = nullptr;     // pushed with `object` when set
  void (*attached)(void* object, HWND hwnd) = nullptr;  // told before the first message
};
// Arms the calling thread's hook; the next window the thread creates takes
// it (one window only). A hook still armed is replaced.
NVAPI void ArmCreationHook(const CreationHook& hook);
// Disarms it; TRUE when it was still armed (no window took it).
NVAPI BOOL DisarmCreationHook();

// Arms the hook for the lifetime of a scope; whatever the creation did, the
// hook is disarmed when the scope ends.
class ScopedCreationHook {
 public:
  explicit ScopedCreationHook(const CreationHook& hook) { ArmCreationHook(hook); }
  ~ScopedCreationHook() { DisarmCreationHook(); }
  ScopedCreationHook(const ScopedCreationHook&) = delete;
  ScopedCreationHook& operator=(const ScopedCreationHook&) = delete;
};

}  // namespace nv
