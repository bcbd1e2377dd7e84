/*
 * Opens MDI children for tests and logs what the framework asks of them. The frame's two creation
 * hooks add to one list before any window is made, so a test can read from it the order in which a
 * layout was reopened. Both window procedures note the messages they watch, then pass them to the
 * base class, except a refused close and the help probe, which end there. The fixture's SetUp
 * makes the frame that its helpers for documents and groups work on.
 */
#include "mditestkit.h"

#include <win/displaytest.h>
#include <win/testing.h>

#include "kitstartup.h"
#include "kittoolbar.h"

namespace mdikit {

LRESULT Doc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++closes;
    // Returning without the base class leaves the window open; the attempt has already been
    // counted.
    if (refuseClose) return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == AFX_ID_PREVIEW_CLOSE) ++previewCloses;
  return CKitMDIChildWnd::WindowProc(message, wParam, lParam);
}

Doc* Frame::Open(const CString& docName, DWORD style, CRect rect) {
  auto* doc = new Doc;
  doc->name = docName;
  if (!doc->Create(nullptr, docName, style, rect, this)) return nullptr;  // the object went with its window
  // As a document template finishes a new frame.
  doc->InitialUpdateFrame(nullptr, TRUE);
  return doc;
}

CKitMDIChildWnd* Frame::CreateDocumentWindow(LPCTSTR name, CObject* pObj) {
  std::string entry = std::string("doc ") + name;
  if (auto* note = DYNAMIC_DOWNCAST(CStringArray, pObj); note != nullptr && note->GetSize() == 1)
    entry += " with " + std::string(note->GetAt(0));
  // Logged before the name is checked, so "missing two" appears here as "doc missing two" although
  // no window follows.
  opened.push_back(entry);
  // Sampled before Open, so it shows the state the caller left the client area in.
  clientDrawsAtOpen.push_back(::IsWindowVisible(m_hWndMDIClient));
  if (CString(name).Left(7) == "missing") return nullptr;
  return Open(name);
}

CKitMDIChildWnd* Frame::CreateNewWindow(LPCTSTR name, CObject*) {
  opened.push_back(std::string("new ") + name);
  return Open(name);
}

LRESULT Frame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == KITM_ON_MOVETOTABGROUP)
    moves.emplace_back(reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam));
  if (message == kHelpProbe) {
    helpModes.push_back(CKitToolBar::IsHelpMode());
    return 0;
  }
  return CKitMDIFrameWnd::WindowProc(message, wParam, lParam);
}

void MdiFixture::SetUp() {
  NvClockSetManual(TRUE);
  CKitToolBar::SetCustomizeMode(FALSE);
  frame_ = new Frame;
  ASSERT_TRUE(frame_->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
  // The frame object deletes itself with its window, so TearDown tests this handle and not the
  // pointer.
  frameHwnd_ = frame_->GetSafeHwnd();
  frame_->RecalcLayout();
  Pump();
}

void MdiFixture::TearDown() {
  if (::IsWindow(frameHwnd_)) ::DestroyWindow(frameHwnd_);
  Pump();
  NvClockSetManual(FALSE);
}

void MdiFixture::Pump() { nv::test::RunUntilIdle(); }

HWND MdiFixture::Active() const {
  return reinterpret_cast<HWND>(::SendMessage(frame_->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
}

std::vector<Doc*> MdiFixture::OpenDocs(int n) {
  std::vector<Doc*> docs;
  for (int i = 1; i <= n; ++i) {
    CString name;
    name.Format("Doc %d", i);
    docs.push_back(frame_->Open(name));
  }
  Pump();
  return docs;
}

std::vector<std::string> MdiFixture::Labels(CKitTabWnd* tabs) {
  std::vector<std::string> labels;
  // A null tab window gives an empty list.
  for (int i = 0; tabs != nullptr && i < tabs->GetTabsNum(); ++i) {
    CString label;
    tabs->GetTabLabel(i, label);
    labels.emplace_back(static_cast<LPCTSTR>(label));
  }
  return labels;
}

std::vector<std::vector<std::string>> MdiFixture::Groups() {
  std::vector<std::vector<std::string>> groups;
  const CObList& list = area().GetTabGroups();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
    groups.push_back(Labels(static_cast<CKitTabWnd*>(list.GetNext(pos))));
  return groups;
}

CKitTabWnd* MdiFixture::Group(int i) {
  const CObList& list = area().GetTabGroups();
  POSITION pos = list.FindIndex(i);
  // An index past the last group gives null, which lets callers loop until then.
  return pos != nullptr ? static_cast<CKitTabWnd*>(list.GetAt(pos)) : nullptr;
}

}  // namespace mdikit
