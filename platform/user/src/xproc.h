// Windows of other processes of the session (see xproc.cpp).
#pragma once
#include <win/user.h>

#include <string>
#include <vector>

namespace nv::user::xproc {

struct Entry {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  DWORD tid = 0;
  std::string cls;
  std::string title;
  // The window on the display (Surface::NativeWindow) and the display it is
  // on (Backend::NativeScope); 0 and empty when it has none to share.
  unsigned long long native = 0;
  std::string scope;
};

// Lists a top-level window (not message-only) for the session, or brings its
// entry up to date (title, native window). Not locked.
void Publish(HWND hwnd);
void Unpublish(HWND hwnd);
// A live window of another process of the session.
bool Lookup(HWND hwnd, Entry* e);
// The live windows of the other processes, in handle order.
std::vector<Entry> List();
// Sends to a window of another process. *known is false when the handle names
// none (nothing else is done then); otherwise the result is the send's, with
// the last error set on failure.
bool Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT smto, UINT timeout, LRESULT* result, bool* known);
// PostMessage, or with notify SendNotifyMessage, to a window of another process.
bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool notify, bool* known);

}  // namespace nv::user::xproc
