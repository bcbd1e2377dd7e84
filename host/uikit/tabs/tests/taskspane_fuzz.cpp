// Fuzz entry for the tasks pane's saved settings (the "Settings" value: the
// docking bar's part, the nine metrics, the active page, the page names and
// the caption), read by LoadState into a pane of two pages on the headless
// display. Whatever the bytes, the pane either refuses them and keeps its
// settings, or takes them, lays itself out, and then what it saves reads
// back as the same settings.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "kitdockbars.h"
#include "kitregistry.h"
#include "kittaskspane.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Fuzz\\Tasks\\";
constexpr UINT kPaneId = 4001;

class Pane : public CKitTasksPane {
 public:
  std::string Describe() const {
    std::string out;
    for (int metric : {GetMarginVert(), GetMarginHorz(), GetGroupSpacing(), GetCaptionMinHeight(),
                       GetCaptionTextIndent(), GetCaptionTextTop(), GetTaskIndent(),
                       GetIconTextGap(), GetTaskSpacing()})
      out += std::to_string(metric) + ",";
    out += "page " + std::to_string(GetActivePage()) + ":";
    for (POSITION pos = m_lstPages.GetHeadPosition(); pos;)
      out += std::string(static_cast<CKitTasksPanePage*>(m_lstPages.GetNext(pos))->m_strName) + ";";
    return out + "|" + std::string(GetCaptionText());
  }
};

struct Scene {
  Scene() : workspace(0x80000) {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    frame = new kit::DockSiteFrame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
  }
  kit::FakeWorkspace workspace;
  kit::DockSiteFrame* frame = nullptr;
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void WriteValue(const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  CString key;
  key.Format("%sKitTasksPane-%u", kProfile, kPaneId);
  NV_FUZZ_CHECK(reg.CreateKey(key));
  NV_FUZZ_CHECK(reg.Write("Settings", const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  Pane pane;
  NV_FUZZ_CHECK(pane.CreateEx(0, "Tasks", scene.frame, CRect(0, 0, 200, 300), FALSE, kPaneId,
                              WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
  const int second = pane.AddPage("Second");
  pane.AddTask(pane.AddGroup(0, "Capture"), "Start capture", -1, 100);
  pane.AddTask(pane.AddGroup(second, "Files", TRUE), "Open", -1, 101);
  pane.SetCaptionText("Tasks");
  // The docking bar's own values are there, as after any save: a failed
  // load is the settings' doing.
  NV_FUZZ_CHECK(pane.SaveState(kProfile));
  WriteValue(data, size);
  const std::string before = pane.Describe();
  if (!pane.LoadState(kProfile)) {
    NV_FUZZ_CHECK(pane.Describe() == before);
  } else {
    pane.SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    pane.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    const std::string loaded = pane.Describe();
    NV_FUZZ_CHECK(pane.SaveState(kProfile));
    NV_FUZZ_CHECK(pane.LoadState(kProfile));
    NV_FUZZ_CHECK(pane.Describe() == loaded);
  }
  pane.DestroyWindow();
  Pump();
  return 0;
}
