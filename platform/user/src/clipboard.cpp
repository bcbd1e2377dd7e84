// The clipboard, shared by the session's processes through a file in the
// session directory.
//
// <session>/clipboard/data holds the contents: the owner window, a sequence
// number and the formats with their bytes (or a mark for a delayed format).
// A process changes it by writing a new file and renaming it over the old one
// under <session>/clipboard/lock; readers therefore always see a whole
// version. Opening the clipboard takes an exclusive lock on
// <session>/clipboard/open, so one process at a time has it open, as one
// window at a time does on the original.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <win/display.h>
#include <win/gdisurface.h>
#include <win/session.h>
#include <win/utf.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>

#include "menu_internal.h"

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

namespace nv::user {

namespace {

struct Entry {
  UINT format = 0;
  bool delayed = false;
  std::vector<uint8_t> bytes;
};

struct Contents {
  uint64_t sequence = 0;
  uint32_t owner = 0;
  std::vector<Entry> entries;
  const Entry* Find(UINT f) const {
    for (const Entry& e : entries)
      if (e.format == f) return &e;
    return nullptr;
  }
  Entry* Find(UINT f) {
    for (Entry& e : entries)
      if (e.format == f) return &e;
    return nullptr;
  }
};

struct State {
  std::mutex m;
  DWORD openTid = 0;
  HWND openHwnd = nullptr;
  int openFd = -1;
  bool dirty = false;  // pending holds what CloseClipboard will publish
  Contents pending;
  // Blocks handed out by GetClipboardData for one sequence; freed when it changes.
  uint64_t handedSequence = ~0ull;
  std::map<UINT, HANDLE> handed;
  std::vector<HGLOBAL> owned;  // blocks SetClipboardData took over
  std::vector<HBITMAP> ownedBitmaps;
  std::unordered_map<UINT, std::string> localNames;  // registered without a session directory
  uint32_t publishedOwner = 0;                       // the owner window this process last published
};

State& S() {
  static State* s = new State;
  return *s;
}

const char kMagic[8] = {'N', 'V', 'C', 'L', 'I', 'P', '1', '\n'};

std::string Dir() { return SessionSubdirectory("clipboard"); }

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool Parse(const std::string& data, Contents* c) {
  *c = Contents{};
  size_t pos = 0;
  auto need = [&](size_t n) { return n <= data.size() - pos; };
  auto get = [&](int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(data[pos + i])) << (8 * i);
    pos += bytes;
    return v;
  };
  if (data.size() < 24 || memcmp(data.data(), kMagic, 8) != 0) return false;
  pos = 8;
  c->sequence = get(8);
  c->owner = static_cast<uint32_t>(get(4));
  uint32_t count = static_cast<uint32_t>(get(4));
  for (uint32_t i = 0; i < count; ++i) {
    if (!need(16)) return false;
    Entry e;
    e.format = static_cast<UINT>(get(4));
    e.delayed = (get(4) & 1) != 0;
    uint64_t size = get(8);
    if (size > data.size() - pos) return false;
    e.bytes.assign(data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos + size));
    pos += size;
    c->entries.push_back(std::move(e));
  }
  return true;
}

std::string Serialize(const Contents& c) {
  std::string out(kMagic, 8);
  Put64(out, c.sequence);
  Put32(out, c.owner);
  Put32(out, static_cast<uint32_t>(c.entries.size()));
  for (const Entry& e : c.entries) {
    Put32(out, e.format);
    Put32(out, e.delayed ? 1 : 0);
    Put64(out, e.bytes.size());
    out.append(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
  }
  return out;
}

// The published contents (empty when there are none or they cannot be read).
Contents Load() {
  Contents c;
  std::string dir = Dir();
  if (dir.empty()) return c;
  int fd = open((dir + "/data").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return c;
  std::string all;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  close(fd);
  if (!Parse(all, &c)) c = Contents{};
  return c;
}

// Publishes contents. With bump, the sequence moves on from what is
// published now; `edit` may change the contents read back under the lock.
template <class Edit>
bool Publish(Edit edit) {
  std::string dir = Dir();
  if (dir.empty()) return false;
  int lock = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return false;
  bool ok = false;
  if (flock(lock, LOCK_EX) == 0) {
    Contents c = Load();
    if (edit(c)) {
      std::string bytes = Serialize(c);
      std::string tmp = dir + "/data." + std::to_string(getpid()) + ".tmp";
      int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        size_t done = 0;
        while (done < bytes.size()) {
          ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
          if (w <= 0) break;
          done += static_cast<size_t>(w);
        }
        close(fd);
        ok = done == bytes.size() && rename(tmp.c_str(), (dir + "/data").c_str()) == 0;
        if (!ok) unlink(tmp.c_str());
      }
    } else {
      ok = true;
    }
    flock(lock, LOCK_UN);
  }
  close(lock);
  return ok;
}

// ------------------------------------------------------------------ conversions

// CF_TEXT and CF_UNICODETEXT end at their first NUL; the result carries one.
std::vector<uint8_t> Utf8ToUtf16(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  std::u16string text = nv::utf::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), len));
  std::vector<uint8_t> out;
  out.reserve(2 * text.size() + 2);
  for (char16_t u : text) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::vector<uint8_t> Utf16ToUtf8(const uint8_t* p, size_t n) {
  std::u16string text;
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t u = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    if (!u) break;
    text += u;
  }
  std::string out = nv::utf::Utf16ToUtf8(text);
  std::vector<uint8_t> v(out.begin(), out.end());
  v.push_back(0);
  return v;
}

std::vector<uint8_t> BitmapToDib(HBITMAP bm) {
  BITMAP b{};
  if (!bm || !GetObject(bm, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0) return {};
  BITMAPINFO bi = NvGdiDib32Info(b.bmWidth, b.bmHeight);
  bi.bmiHeader.biHeight = b.bmHeight;  // CF_DIB is bottom-up
  size_t bits = static_cast<size_t>(b.bmWidth) * static_cast<size_t>(b.bmHeight) * 4;
  bi.bmiHeader.biSizeImage = static_cast<DWORD>(bits);
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + bits);
  memcpy(out.data(), &bi.bmiHeader, sizeof(BITMAPINFOHEADER));
  HDC dc = CreateCompatibleDC(nullptr);
  int lines =
      GetDIBits(dc, bm, 0, static_cast<UINT>(b.bmHeight), out.data() + sizeof(BITMAPINFOHEADER), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines <= 0) return {};
  return out;
}

HBITMAP DibToBitmap(const std::vector<uint8_t>& dib) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, dib.data(), sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > dib.size() || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  size_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
  size_t offset = h.biSize + colors * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
  size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  size_t need = stride * static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  if (offset > dib.size() || need > dib.size() - offset) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateDIBitmap(screen, &h, CBM_INIT, dib.data() + offset,
                              reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bm;
}

// The bytes of a format, synthesizing text and bitmap forms; false when absent.
bool BytesOf(const Contents& c, UINT f, std::vector<uint8_t>* out, bool* delayed) {
  *delayed = false;
  if (const Entry* e = c.Find(f)) {
    if (e->delayed) {
      *delayed = true;
      return false;
    }
    *out = e->bytes;
    return true;
  }
  auto from = [&](UINT g) -> const Entry* {
    const Entry* e = c.Find(g);
    return e && !e->delayed ? e : nullptr;
  };
  switch (f) {
    case CF_TEXT:
    case CF_OEMTEXT:
      if (const Entry* e = from(f == CF_TEXT ? CF_OEMTEXT : CF_TEXT)) {
        *out = e->bytes;
        return true;
      }
      if (const Entry* e = from(CF_UNICODETEXT)) {
        *out = Utf16ToUtf8(e->bytes.data(), e->bytes.size());
        return true;
      }
      break;
    case CF_UNICODETEXT:
      if (const Entry* e = from(CF_TEXT) ? from(CF_TEXT) : from(CF_OEMTEXT)) {
        *out = Utf8ToUtf16(e->bytes.data(), e->bytes.size());
        return true;
      }
      break;
    case CF_DIB:
      if (const Entry* e = from(CF_BITMAP)) {
        *out = e->bytes;
        return true;
      }
      break;
    case CF_BITMAP:
      if (const Entry* e = from(CF_DIB)) {
        *out = e->bytes;
        return true;
      }
      break;
  }
  // A delayed source of a synthesized format needs its owner too.
  const UINT sources[][3] = {{CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}, {CF_DIB, CF_BITMAP, 0}};
  for (auto& group : sources) {
    bool in = false;
    for (UINT g : group)
      if (g == f) in = true;
    if (!in) continue;
    for (UINT g : group)
      if (g && g != f && c.Find(g) && c.Find(g)->delayed) *delayed = true;
  }
  return false;
}

std::vector<UINT> FormatsOf(const Contents& c) {
  std::vector<UINT> out;
  auto add = [&](UINT f) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const Entry& e : c.entries) add(e.format);
  bool text = false, bitmap = false;
  for (const Entry& e : c.entries) {
    if (e.format == CF_TEXT || e.format == CF_OEMTEXT || e.format == CF_UNICODETEXT) text = true;
    if (e.format == CF_BITMAP || e.format == CF_DIB) bitmap = true;
  }
  if (text) {
    add(CF_TEXT);
    add(CF_OEMTEXT);
    add(CF_UNICODETEXT);
  }
  if (bitmap) {
    add(CF_BITMAP);
    add(CF_DIB);
  }
  return out;
}

ExternalClipboard& External() {
  static ExternalClipboard* e = new ExternalClipboard;
  return *e;
}

std::mutex& ExternalLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

ExternalClipboard TheExternal() {
  // The display's backend installs the display's clipboard when it opens:
  // open it first (nothing after the first time).
  display::Current();
  std::lock_guard<std::mutex> l(ExternalLock());
  return External();
}

// What the calling thread sees: its own unpublished changes, what a program
// outside the suite put on the display's clipboard when that is newer, or the
// published contents. Without `text` a foreign text is named (CF_TEXT with
// no bytes) but not copied: a query of formats reads no data.
Contents Current(bool text = false) {
  {
    std::lock_guard<std::mutex> l(S().m);
    if (S().dirty && S().openTid == GetCurrentThreadId()) return S().pending;
  }
  ExternalClipboard ext = TheExternal();
  std::string foreign;
  unsigned long long serial = 0;
  const ForeignClipboard kind =
      ext.foreign ? ext.foreign(ext.ctx, text ? &foreign : nullptr, &serial) : ForeignClipboard::kNone;
  if (kind == ForeignClipboard::kNone) return Load();
  // Its own sequence, so that blocks handed out follow its changes.
  Contents c;
  c.sequence = (1ull << 63) | ((serial & ((1ull << 62) - 1)) << 1) | (kind == ForeignClipboard::kText ? 1 : 0);
  if (kind == ForeignClipboard::kText) {
    Entry e;
    e.format = CF_TEXT;
    if (text) {
      e.bytes.assign(foreign.begin(), foreign.end());
      e.bytes.push_back(0);
    }
    c.entries.push_back(std::move(e));
  }
  // kOther: newer than the suite's contents, and nothing the suite can read.
  return c;
}

// The text of contents, when it is there to read now.
bool TextOf(const Contents& c, std::string* utf8) {
  std::vector<uint8_t> bytes;
  bool delayed = false;
  if (!BytesOf(c, CF_TEXT, &bytes, &delayed)) return false;
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  utf8->assign(bytes.begin(), end);
  return true;
}

// Hands the suite's new contents to the display's clipboard. Text whose
// rendering is delayed is not offered there.
void PublishExternal(const Contents& c) {
  ExternalClipboard ext = TheExternal();
  if (!ext.publish) return;
  std::string text;
  const bool has = TextOf(c, &text);
  ext.publish(ext.ctx, has ? text.c_str() : nullptr);
}

void FreeHandedLocked() {
  for (auto& [f, h] : S().handed) {
    if (f == CF_BITMAP)
      DeleteObject(static_cast<HBITMAP>(h));
    else
      GlobalFree(h);
  }
  S().handed.clear();
}

void FreeOwnedLocked() {
  for (HGLOBAL h : S().owned) GlobalFree(h);
  S().owned.clear();
  for (HBITMAP b : S().ownedBitmaps) DeleteObject(b);
  S().ownedBitmaps.clear();
}

bool OpenedHere() {
  std::lock_guard<std::mutex> l(S().m);
  return S().openTid == GetCurrentThreadId();
}

bool IsLocalWindow(HWND h) {
  DWORD pid = 0;
  return h && GetWindowThreadProcessId(h, &pid) != 0 && pid == static_cast<DWORD>(getpid());
}

// A thread that ends with the clipboard open lets go of it (what it did not
// close is not published), so that the session's clipboard is not stuck.
struct OpenGuard {
  bool armed = false;
  ~OpenGuard() {
    if (!armed) return;
    std::lock_guard<std::mutex> l(S().m);
    if (S().openTid != GetCurrentThreadId()) return;
    if (S().openFd >= 0) {
      flock(S().openFd, LOCK_UN);
      close(S().openFd);
    }
    S().openFd = -1;
    S().openTid = 0;
    S().openHwnd = nullptr;
    S().dirty = false;
    S().pending = Contents{};
  }
};
thread_local OpenGuard t_openGuard;

}  // namespace

void ClipboardWindowDestroying(HWND hwnd) {
  if (!hwnd) return;
  {
    // Only an owner this process published can owe anything.
    std::lock_guard<std::mutex> l(S().m);
    if (S().publishedOwner != FromHwnd(hwnd)) return;
    S().publishedOwner = 0;
  }
  Contents c = Load();
  if (FromHwnd(hwnd) != c.owner) return;
  bool delayed = false;
  for (const Entry& e : c.entries) delayed = delayed || e.delayed;
  // The owner renders what it still owes, then the marks of what it did not go.
  if (delayed) SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
  Publish([&](Contents& now) {
    if (now.owner != FromHwnd(hwnd)) return false;
    now.owner = 0;
    now.entries.erase(std::remove_if(now.entries.begin(), now.entries.end(), [](const Entry& e) { return e.delayed; }),
                      now.entries.end());
    return true;
  });
}

}  // namespace nv::user

using namespace nv;
using namespace nv::user;

void nv::SetExternalClipboard(const ExternalClipboard& external) {
  std::lock_guard<std::mutex> l(ExternalLock());
  External() = external;
}

bool nv::SuiteClipboardText(std::string* utf8) { return utf8 && TextOf(Load(), utf8); }

extern "C" {

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  if (hWndNewOwner && !IsWindow(hWndNewOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> l(S().m);
  if (S().openTid == self) {
    S().openHwnd = hWndNewOwner;
    return TRUE;
  }
  if (S().openTid) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::string dir = Dir();
  int fd = dir.empty() ? -1 : open((dir + "/open").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another process has it open.
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  t_openGuard.armed = true;
  S().openFd = fd;
  S().openTid = self;
  S().openHwnd = hWndNewOwner;
  S().dirty = false;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  Contents publish;
  bool dirty;
  {
    std::lock_guard<std::mutex> l(S().m);
    if (S().openTid != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    dirty = S().dirty;
    publish = S().pending;
  }
  if (dirty) {
    {
      std::lock_guard<std::mutex> l(S().m);
      S().publishedOwner = publish.owner;
    }
    Publish([&](Contents& now) {
      uint64_t seq = now.sequence + 1;
      now = publish;
      now.sequence = seq;
      return true;
    });
    PublishExternal(publish);
  }
  std::lock_guard<std::mutex> l(S().m);
  S().dirty = false;
  S().pending = Contents{};
  if (S().openFd >= 0) {
    flock(S().openFd, LOCK_UN);
    close(S().openFd);
  }
  S().openFd = -1;
  S().openTid = 0;
  S().openHwnd = nullptr;
  return TRUE;
}

BOOL WINAPI EmptyClipboard() {
  HWND newOwner;
  {
    std::lock_guard<std::mutex> l(S().m);
    if (S().openTid != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    newOwner = S().openHwnd;
  }
  Contents before = Load();
  HWND oldOwner = ToHwnd(before.owner);
  if (before.owner && oldOwner != newOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  std::lock_guard<std::mutex> l(S().m);
  FreeHandedLocked();
  FreeOwnedLocked();
  S().pending = Contents{};
  S().pending.owner = FromHwnd(newOwner);
  S().dirty = true;
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  if (!uFormat) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Entry e;
  e.format = uFormat;
  if (!hMem) {
    e.delayed = true;
  } else if (uFormat == CF_BITMAP) {
    e.bytes = BitmapToDib(static_cast<HBITMAP>(hMem));
    if (e.bytes.empty()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } else if (uFormat == CF_PALETTE || uFormat == CF_METAFILEPICT || uFormat == CF_ENHMETAFILE ||
             (uFormat >= CF_GDIOBJFIRST && uFormat <= CF_GDIOBJLAST)) {
    // Other drawing objects do not travel between processes.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  } else {
    SIZE_T size = GlobalSize(hMem);
    const void* p = GlobalLock(hMem);
    if (!p && size) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    e.bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    GlobalUnlock(hMem);
  }
  bool here, fresh;
  {
    std::lock_guard<std::mutex> l(S().m);
    here = S().openTid == GetCurrentThreadId();
    fresh = here && !S().dirty;
  }
  // Without EmptyClipboard first, the format joins what is on the clipboard now.
  Contents published = fresh ? Load() : Contents{};
  if (here) {
    std::lock_guard<std::mutex> l(S().m);
    if (S().openTid == GetCurrentThreadId()) {
      if (!S().dirty) {
        S().pending = published;
        S().dirty = true;
      }
      if (e.delayed && !S().pending.owner) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
      }
      if (Entry* old = S().pending.Find(uFormat))
        *old = std::move(e);
      else
        S().pending.entries.push_back(std::move(e));
    }
  } else {
    // Rendering a delayed format for a process that asked for it: only the owner may.
    Contents now = Load();
    HWND owner = ToHwnd(now.owner);
    if (!now.owner || !IsLocalWindow(owner) || e.delayed) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    bool ok = Publish([&](Contents& c) {
      if (c.owner != now.owner) return false;
      if (Entry* old = c.Find(uFormat))
        *old = e;
      else
        c.entries.push_back(e);
      return true;
    });
    if (!ok) return nullptr;
  }
  if (hMem) {
    std::lock_guard<std::mutex> l(S().m);
    if (uFormat == CF_BITMAP)
      S().ownedBitmaps.push_back(static_cast<HBITMAP>(hMem));
    else
      S().owned.push_back(hMem);
  }
  return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  Contents c = Current();
  {
    // The block handed out for these contents already: the data are not read again.
    std::lock_guard<std::mutex> l(S().m);
    auto it = S().handed.find(uFormat);
    if (S().handedSequence == c.sequence && it != S().handed.end() && !S().dirty) return it->second;
  }
  // A foreign text is copied only now.
  if (c.sequence >> 63) c = Current(true);
  std::vector<uint8_t> bytes;
  bool delayed = false;
  if (!BytesOf(c, uFormat, &bytes, &delayed)) {
    if (!delayed) return nullptr;
    // Asks the owner to render it, then reads again.
    HWND owner = ToHwnd(c.owner);
    UINT ask = uFormat;
    if (!c.Find(uFormat)) {
      for (const Entry& e : c.entries)
        if (e.delayed) ask = e.format;
    }
    if (!c.owner || !IsWindow(owner)) return nullptr;
    SendMessage(owner, WM_RENDERFORMAT, ask, 0);
    c = Current(true);
    if (!BytesOf(c, uFormat, &bytes, &delayed)) return nullptr;
  }
  std::lock_guard<std::mutex> l(S().m);
  if (S().handedSequence != c.sequence) {
    FreeHandedLocked();
    S().handedSequence = c.sequence;
  }
  auto it = S().handed.find(uFormat);
  // The same block again while the contents stay (unpublished changes are read afresh).
  if (it != S().handed.end() && !S().dirty) return it->second;
  if (it != S().handed.end()) {
    if (uFormat == CF_BITMAP)
      DeleteObject(static_cast<HBITMAP>(it->second));
    else
      GlobalFree(it->second);
    S().handed.erase(it);
  }
  HANDLE h;
  if (uFormat == CF_BITMAP) {
    h = DibToBitmap(bytes);
  } else {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (g && !bytes.empty()) {
      void* p = GlobalLock(g);
      if (p) memcpy(p, bytes.data(), bytes.size());
      GlobalUnlock(g);
    }
    h = g;
  }
  if (h) S().handed[uFormat] = h;
  return h;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Contents c = Current();
  std::vector<UINT> all = FormatsOf(c);
  return std::find(all.begin(), all.end(), format) != all.end() ? TRUE : FALSE;
}

int WINAPI CountClipboardFormats() { return static_cast<int>(FormatsOf(Current()).size()); }

UINT WINAPI EnumClipboardFormats(UINT format) {
  if (!OpenedHere()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  std::vector<UINT> all = FormatsOf(Current());
  SetLastError(ERROR_SUCCESS);
  if (!format) return all.empty() ? 0 : all.front();
  auto it = std::find(all.begin(), all.end(), format);
  if (it == all.end() || ++it == all.end()) return 0;
  return *it;
}

int WINAPI GetPriorityClipboardFormat(UINT* paFormatPriorityList, int cFormats) {
  std::vector<UINT> all = FormatsOf(Current());
  if (all.empty()) return 0;
  for (int i = 0; paFormatPriorityList && i < cFormats; ++i)
    if (std::find(all.begin(), all.end(), paFormatPriorityList[i]) != all.end())
      return static_cast<int>(paFormatPriorityList[i]);
  return -1;
}

UINT WINAPI RegisterClipboardFormat(LPCSTR lpszFormat) {
  // One table of names for messages and formats, shared by the session.
  UINT id = RegisterWindowMessage(lpszFormat);
  if (id) {
    std::lock_guard<std::mutex> l(S().m);
    S().localNames.emplace(id, lpszFormat);  // the first spelling is the name
  }
  return id;
}

int WINAPI GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
  if (lpszFormatName && cchMaxCount > 0) lpszFormatName[0] = 0;
  if (format < 0xC000 || format > 0xFFFF || !lpszFormatName || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> l(S().m);
    auto it = S().localNames.find(format);
    if (it != S().localNames.end()) name = it->second;
  }
  if (name.empty()) {
    // Registered by another process: the session's table of names.
    std::string dir = SessionSubdirectory("user");
    FILE* f = dir.empty() ? nullptr : fopen((dir + "/messages").c_str(), "r");
    if (f) {
      char line[1024];
      UINT index = 0;
      while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        if (!n || line[n - 1] != '\n') break;
        if (index == format - 0xC000) {
          line[n - 1] = 0;
          name = line;
          break;
        }
        ++index;
      }
      fclose(f);
    }
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = std::min<size_t>(name.size(), static_cast<size_t>(cchMaxCount - 1));
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  memcpy(lpszFormatName, name.data(), n);
  lpszFormatName[n] = 0;
  return static_cast<int>(n);
}

HWND WINAPI GetClipboardOwner() { return ToHwnd(Current().owner); }

HWND WINAPI GetOpenClipboardWindow() {
  std::lock_guard<std::mutex> l(S().m);
  return S().openHwnd;
}

DWORD WINAPI GetClipboardSequenceNumber() { return static_cast<DWORD>(Load().sequence); }

}  // extern "C"
