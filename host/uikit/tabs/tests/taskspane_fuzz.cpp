// Fuzz entry for the tasks pane's saved settings (the "Settings" value: the
// docking bar's part, the nine metrics, the active page, the page names and
// the caption), read by LoadState into a pane of two pages on the headless
// display. Whatever the bytes, the pane either refuses them and keeps its
// settings, or takes them, lays itself out, and then what it saves reads
// back as the same settings.
//
// The pane is made once per process, and its settings as made are kept
// under a profile of their own. An input the pane took is undone by loading
// those back, and the pane must then describe as it did when made, with a
// history of its first page only: every input starts from the same pane.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_windows.h"
#include "kitdockbars.h"
#include "kitlinkedareas.h"
#include "kitregistry.h"
#include "kittaskspane.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Fuzz\\Tasks\\";
constexpr char kMade[] = "Software\\Norvale Fuzz\\Tasks As Made\\";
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
  // Back to the history of a pane just made: its first page alone.
  void ForgetHistory() {
    m_arrHistory.RemoveAll();
    m_arrHistory.Add(0);
    m_nHistoryPos = 0;
    UpdateNavigation();
  }
};

struct Scene {
  Scene() : workspace(0x80000) {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    nv::fuzz::UseScratchRegistry();
    frame = new kit::DockSiteFrame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    pane = new Pane;
    NV_FUZZ_CHECK(pane->CreateEx(0, "Tasks", frame, CRect(0, 0, 200, 300), FALSE, kPaneId,
                                 WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
    const int second = pane->AddPage("Second");
    pane->AddTask(pane->AddGroup(0, "Capture"), "Start capture", -1, 100);
    pane->AddTask(pane->AddGroup(second, "Files", TRUE), "Open", -1, 101);
    pane->SetCaptionText("Tasks");
    NV_FUZZ_CHECK(pane->SaveState(kMade));
    made = pane->Describe();
    nv::fuzz::Idle();
  }
  kit::FakeWorkspace workspace;
  kit::DockSiteFrame* frame = nullptr;
  Pane* pane = nullptr;
  std::string made;
};

Scene& TheScene() {
  // The harness starts as a program on its areas does: their needs filled
  // before the first window.
  static Scene* scene = [] {
    KitInstallLinkedAreas();
    return new Scene;
  }();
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

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  Pane& pane = *scene.pane;
  // The docking bar's own values are there, as after any save: a failed
  // load is the settings' doing. The pane as made writes them, over what
  // an earlier input saved, so this input reads nothing of that one.
  NV_FUZZ_CHECK(pane.SaveState(kProfile));
  WriteValue(data, size);
  const std::string before = pane.Describe();
  if (!pane.LoadState(kProfile)) {
    NV_FUZZ_CHECK(pane.Describe() == before);
  } else {
    pane.SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    pane.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    nv::fuzz::Pump();
    const std::string loaded = pane.Describe();
    NV_FUZZ_CHECK(pane.SaveState(kProfile));
    NV_FUZZ_CHECK(pane.LoadState(kProfile));
    NV_FUZZ_CHECK(pane.Describe() == loaded);
    // The pane as made, for the next input.
    NV_FUZZ_CHECK(pane.LoadState(kMade));
    pane.ForgetHistory();
  }
  NV_FUZZ_CHECK(pane.Describe() == scene.made);
  NV_FUZZ_CHECK(pane.GetHistory().GetSize() == 1 && pane.GetHistoryPos() == 0);
  nv::fuzz::Idle();
  return 0;
}
