// What the fuzz entries of saved toolbar states share: a headless frame, a
// description of a bar's buttons (down through every sub-menu) to compare
// before and after a read, and the check that a state a bar accepted saves
// and reads back as the same buttons.
#pragma once

#include <mfc.h>
#include <win/displaytest.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "kitdockbars.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"

namespace barfuzz {

inline void DescribeButton(const CKitToolbarButton& b, std::string& out) {
  out += b.GetRuntimeClass()->m_lpszClassName;
  out += ":" + std::to_string(b.m_nID) + "/" + std::to_string(b.m_nStyle) + "/";
  out.append(b.m_strText.GetString(), static_cast<size_t>(b.m_strText.GetLength()));
  if (const auto* menu = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, const_cast<CKitToolbarButton*>(&b))) {
    out += "{";
    const CObList& items = menu->GetCommands();
    for (POSITION pos = items.GetHeadPosition(); pos;) {
      const CObject* item = items.GetNext(pos);
      NV_FUZZ_CHECK(item != nullptr && item->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton)));
      DescribeButton(*static_cast<const CKitToolbarButton*>(item), out);
    }
    out += "}";
  }
  out += ";";
}

inline std::string Describe(CKitToolBar& bar) {
  std::string out;
  for (int i = 0; i < bar.GetCount(); ++i) {
    const CKitToolbarButton* b = bar.GetButton(i);
    NV_FUZZ_CHECK(b != nullptr);
    DescribeButton(*b, out);
  }
  CString name;
  if (bar.GetSafeHwnd()) bar.GetWindowText(name);
  out += "|";
  out.append(name.GetString(), static_cast<size_t>(name.GetLength()));
  return out;
}

inline std::vector<BYTE> StateOf(CKitToolBar& bar) {
  CByteArray bytes;
  NV_FUZZ_CHECK(bar.GetStateBytes(bytes));
  return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

inline BOOL Apply(CKitToolBar& bar, const std::vector<BYTE>& bytes) {
  return bar.SetStateBytes(bytes.data(), static_cast<UINT>(bytes.size()));
}

// A menu button with a sub-menu and a separator in it.
inline CKitToolbarMenuButton* NewMenuButton(UINT id, LPCTSTR text) {
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenu(sub, MF_STRING, id + 1, "&Inner");
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenu(menu, MF_STRING, id + 2, "&First");
  ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  auto* button = new CKitToolbarMenuButton(id, menu, -1, text);
  ::DestroyMenu(menu);
  return button;
}

inline kit::DockSiteFrame* NewFrame() {
  NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
  auto* frame = new kit::DockSiteFrame;
  NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
  return frame;
}

// Whatever the bytes, the bar either refuses them and keeps its buttons as
// they were, or takes them and then writes a state that reads back as the
// same buttons. It starts every input from the state it was built with.
inline void CheckState(CKitToolBar& bar, const std::vector<BYTE>& start, const uint8_t* data, size_t size) {
  const std::string before = Describe(bar);
  if (!bar.SetStateBytes(data, static_cast<UINT>(size))) {
    NV_FUZZ_CHECK(Describe(bar) == before);
    return;
  }
  const std::string loaded = Describe(bar);
  const std::vector<BYTE> saved = StateOf(bar);
  NV_FUZZ_CHECK(Apply(bar, saved));
  NV_FUZZ_CHECK(Describe(bar) == loaded);
  NV_FUZZ_CHECK(StateOf(bar) == saved);
  NV_FUZZ_CHECK(Apply(bar, start));
}

}  // namespace barfuzz
