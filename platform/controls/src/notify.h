// WM_NOTIFY to a control's parent, shared by the list view and the header.
#pragma once
#include <win/commctrl_tree.h>

#include "controls_internal.h"

namespace nv::controls {

// Fills the header of a notification and sends it; the parent's answer.
inline LRESULT SendNotification(HWND hwnd, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  HWND target = NotifyTarget(hwnd);
  return target ? SendMessage(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace nv::controls
