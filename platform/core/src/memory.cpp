// Global and local memory blocks. Every block is registered, so a bad handle
// is refused instead of freeing or locking arbitrary memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel_internal.h"

namespace {

// Backs the global and local memory calls with malloc and a registry of live blocks. A fixed
// block's handle is its own address, while a moveable block's handle is a token that byHandle
// turns into the block and byData finds again from the address. Calls that take a handle look it
// up with Find while holding the one mutex, and use the returned pointer only under that lock.
// Both maps must change together, or a handle would outlive its block. The Local calls forward to
// the Global ones and share the same registry.
struct Block {
  void* data;
  // The size asked for: 0 for an empty block although one byte was allocated, and less than the
  // memory held after a shrink in place.
  SIZE_T size;
  bool moveable;
  // Stays 0 for fixed blocks. Above 0 it keeps GlobalReAlloc from moving the data, but GlobalFree
  // does not look at it.
  unsigned locks;
};

struct Heap {
  std::mutex mu;
  std::unordered_map<uintptr_t, Block> byHandle;  // handle -> block
  std::unordered_map<void*, uintptr_t> byData;    // data -> handle (moveable blocks)
  uintptr_t nextToken = 0x10;
};

Heap& H() {
  // Allocated once and never destroyed, so calls made while static objects are being torn down
  // still find the registry.
  static Heap* h = new Heap;
  return *h;
}

// Moveable handles are tokens that are never valid addresses (odd values
// above a small base), so they cannot be mistaken for fixed blocks.
uintptr_t NewToken(Heap& h) {
  // Steps of 8 from 0x10 keep tokens distinct: the first is 0x18 | 1 = 0x19, the next 0x21. The
  // caller must hold the mutex.
  h.nextToken += 8;
  return h.nextToken | 0x1;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  // An empty block still gets one byte, so a null result can only mean failure and each block has
  // an address of its own.
  void* data = malloc(bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) memset(data, 0, bytes ? bytes : 1);
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  uintptr_t handle = moveable ? NewToken(h) : reinterpret_cast<uintptr_t>(data);
  h.byHandle[handle] = Block{data, bytes, moveable, 0};
  if (moveable) h.byData[data] = handle;
  return reinterpret_cast<HGLOBAL>(handle);
}

Block* Find(Heap& h, HGLOBAL mem) {
  auto it = h.byHandle.find(reinterpret_cast<uintptr_t>(mem));
  if (it == h.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(uFlags, dwBytes); }

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Find(h, hMem);
  if (!b) return nullptr;
  if (uFlags & GMEM_MODIFY) return hMem;  // attributes only; nothing to change here
  // A fixed or locked block cannot move (unless the caller allows it): it may
  // shrink in place, and it cannot grow.
  bool mayMove = b->moveable ? b->locks == 0 : (uFlags & GMEM_MOVEABLE) != 0;
  if (!mayMove) {
    if (dwBytes > b->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b->size = dwBytes;
    return hMem;
  }
  // On failure realloc leaves the old memory alone, so the block and its entry stay valid.
  void* data = realloc(b->data, dwBytes ? dwBytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((uFlags & GMEM_ZEROINIT) && dwBytes > b->size)
    memset(static_cast<char*>(data) + b->size, 0, dwBytes - b->size);
  // Copied before the map is touched, because erasing the fixed block's entry below destroys what
  // b points to.
  Block nb = *b;
  nb.data = data;
  nb.size = dwBytes;
  if (nb.moveable) {
    h.byData.erase(b->data);
    h.byData[data] = reinterpret_cast<uintptr_t>(hMem);
    *b = nb;
    return hMem;
  }
  // A fixed block's handle is its address, so a move gives it a new handle and the old one stops
  // working.
  h.byHandle.erase(reinterpret_cast<uintptr_t>(hMem));
  h.byHandle[reinterpret_cast<uintptr_t>(data)] = nb;
  return reinterpret_cast<HGLOBAL>(data);
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Find(h, hMem);
  if (!b) return nullptr;
  if (b->moveable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Find(h, hMem);
  if (!b) return FALSE;
  if (!b->moveable || b->locks == 0) {
    SetLastError(b->moveable ? ERROR_NOT_LOCKED : ERROR_SUCCESS);
    return FALSE;
  }
  --b->locks;
  SetLastError(ERROR_SUCCESS);
  // The last unlock also returns FALSE; the ERROR_SUCCESS set above tells it from a failure.
  return b->locks > 0 ? TRUE : FALSE;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  Heap& h = H();
  void* data;
  {
    std::lock_guard<std::mutex> lock(h.mu);
    Block* b = Find(h, hMem);
    if (!b) return hMem;
    data = b->data;
    if (b->moveable) h.byData.erase(data);
    // The entry goes before the memory does. Freed first, the address could be handed to another
    // thread's fixed block, whose new entry would then be erased here.
    h.byHandle.erase(reinterpret_cast<uintptr_t>(hMem));
  }
  free(data);
  return nullptr;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Find(h, hMem);
  return b ? b->size : 0;
}

extern "C" UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  Block* b = Find(h, hMem);
  return b ? (b->locks & GMEM_LOCKCOUNT) : GMEM_INVALID_HANDLE;
}

extern "C" HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  Heap& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  // Only the start address of a block is found, not a pointer into its middle. Moveable blocks are
  // tried first; a fixed block's address is its handle.
  auto it = h.byData.find(const_cast<void*>(pMem));
  if (it != h.byData.end()) return reinterpret_cast<HGLOBAL>(it->second);
  if (h.byHandle.count(reinterpret_cast<uintptr_t>(pMem))) return const_cast<void*>(pMem);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
extern "C" HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return GlobalReAlloc(hMem, uBytes, uFlags);
}
extern "C" LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
extern "C" BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
extern "C" SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
