// Images from a module's resources (LoadImage without LR_LOADFROMFILE): the
// kernel finds the picture's data; bitmaps, icons and cursors are made here.
// LR_SHARED images are kept, one handle per module, picture and size, until
// the module's resources leave (the kernel tells us through its hook).
#include <mutex>
#include <string>
#include <vector>

#include "gdi_internal.h"

namespace nv::gdi {
namespace {

struct SharedImage {
  const void* module;  // NvResourceModule
  UINT type;
  std::string name;    // "#id" or the upper-case name
  int cx, cy;
  HANDLE handle;
};

struct SharedImages {
  std::mutex mu;
  std::vector<SharedImage> images;
};

// Never destroyed: modules unload from static destructors that may run after ours.
SharedImages& Shared() {
  static SharedImages* s = new SharedImages;
  return *s;
}

// The name as the resource lookup compares it: ids (MAKEINTRESOURCE or "#n")
// as "#n", names in capitals.
std::string NameKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name) & 0xFFFF);
  if (name[0] == '#') {
    unsigned long v = 0;
    for (const char* p = name + 1; *p >= '0' && *p <= '9' && v <= 0xFFFF; ++p)
      v = v * 10 + static_cast<unsigned long>(*p - '0');
    return "#" + std::to_string(v);
  }
  std::string s = name;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool SharedAlive(const SharedImage& s) {
  if (s.type == IMAGE_BITMAP) return GetObjectType(s.handle) == OBJ_BITMAP;
  ICONINFO ii{};
  if (!GetIconInfo(static_cast<HICON>(s.handle), &ii)) return false;
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return true;
}

void DestroyImage(UINT type, HANDLE h) {
  if (type == IMAGE_BITMAP)
    DeleteObject(h);
  else
    DestroyIcon(static_cast<HICON>(h));
}

HANDLE LoadImageData(const void* data, DWORD size, UINT type, int cx, int cy, UINT fuLoad) {
  if (type == IMAGE_BITMAP) {
    HBITMAP b = NvGdiLoadPackedDIB(data, size, fuLoad);
    if (b && (cx || cy)) {
      BITMAP bm{};
      GetObject(b, sizeof bm, &bm);
      if ((cx && cx != bm.bmWidth) || (cy && cy != bm.bmHeight))
        return CopyImage(b, IMAGE_BITMAP, cx ? cx : bm.bmWidth, cy ? cy : bm.bmHeight,
                         (fuLoad & LR_CREATEDIBSECTION) | LR_COPYDELETEORG);
    }
    return b;
  }
  if (fuLoad & LR_DEFAULTSIZE) {
    if (!cx) cx = 32;
    if (!cy) cy = 32;
  }
  return NvGdiLoadIconMemory(data, size, cx, cy, type == IMAGE_ICON);
}

// The kernel's hook: a module's resources left, and its shared images with them.
void CALLBACK ModuleReleased(const void* module) {
  SharedImages& s = Shared();
  std::vector<SharedImage> drop;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto it = s.images.begin(); it != s.images.end();) {
      if (it->module == module) {
        drop.push_back(*it);
        it = s.images.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const SharedImage& i : drop) DestroyImage(i.type, i.handle);
}

const bool g_hookInstalled = [] {
  NvSetResourcesReleasedHook(&ModuleReleased);
  return true;
}();

}  // namespace

// A NULL instance asks for the system's own pictures, which are not
// resources of any module.
HANDLE LoadResourceImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (!name || type > IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!hInst) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  LPCSTR rt = type == IMAGE_BITMAP ? RT_BITMAP : type == IMAGE_ICON ? RT_GROUP_ICON : RT_GROUP_CURSOR;
  HRSRC res = FindResource(hInst, name, rt);
  if (!res) return nullptr;
  const void* data = LoadResource(hInst, res);
  DWORD size = SizeofResource(hInst, res);
  if (!data) return nullptr;
  if (!(fuLoad & LR_SHARED)) return LoadImageData(data, size, type, cx, cy, fuLoad);

  const void* module = NvResourceModule(hInst);
  std::string key = NameKey(name);
  SharedImages& s = Shared();
  std::lock_guard<std::mutex> lock(s.mu);
  for (auto it = s.images.begin(); it != s.images.end(); ++it) {
    if (it->module == module && it->type == type && it->name == key && it->cx == cx && it->cy == cy) {
      if (SharedAlive(*it)) return it->handle;
      s.images.erase(it);  // someone destroyed it after all
      break;
    }
  }
  HANDLE h = LoadImageData(data, size, type, cx, cy, fuLoad);
  if (h) s.images.push_back({module, type, key, cx, cy, h});
  return h;
}

}  // namespace nv::gdi
