// Fuzz entry for the MDI client area's saved layout (the "MDITabsState"
// value), read into an MDI frame on the headless display whose documents
// open as children named after them and hand out a small object with their
// names. Whatever the bytes, the load either fails and leaves no document
// window behind, or reopens a layout that saves and reads back the same.
//
// The frame is made once per process. A layout also sets the client area's
// mode and tab settings, which outlast its documents. Where the layout had
// neither tabs nor groups, those settings reached no window and are put back
// as numbers. Groups that lost their documents are retired and kept until
// the client area goes: once every document is closed, groups are turned
// off as a user turns them off and the retired groups are ended. A frame
// that still differs from a made one in anything a layout may change (mode,
// settings, the client area's window and group bookkeeping, the single tab
// window) is replaced by a new one, so that every input starts from the
// same frame.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_windows.h"
#include "kitlinkedareas.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitregistry.h"

// What a document hands out with its name, and takes back when it reopens.
class CDocNote : public CObject {
  DECLARE_SERIAL(CDocNote)

 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_strNote;
    else
      ar >> m_strNote;
  }
  CString m_strNote;
};
IMPLEMENT_SERIAL(CDocNote, CObject, 1)

namespace {

constexpr char kProfile[] = "Software\\Norvale Fuzz\\Mdi\\";
constexpr char kKey[] = "Software\\Norvale Fuzz\\Mdi\\MDIClientArea-0";

class Doc : public CKitMDIChildWnd {
 public:
  CString name;
  CString note;
  CString GetDocumentName(CObject** pObj) override {
    if (pObj != nullptr && !note.IsEmpty()) {
      auto* made = new CDocNote;
      made->m_strNote = note;
      *pObj = made;
    }
    return name;
  }
};

class Frame : public CKitMDIFrameWnd {
 public:
  Doc* Open(const CString& docName, CObject* pObj) {
    auto* doc = new Doc;
    doc->name = docName;
    if (auto* note = DYNAMIC_DOWNCAST(CDocNote, pObj)) doc->note = note->m_strNote;
    if (!doc->Create(nullptr, docName, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 210, 150), this))
      return nullptr;
    doc->InitialUpdateFrame(nullptr, TRUE);
    return doc;
  }
  // A name starting "missing" does not open, as a file gone since.
  CKitMDIChildWnd* CreateDocumentWindow(LPCTSTR name, CObject* pObj) override {
    if (CString(name).Left(7) == "missing") return nullptr;
    return Open(name, pObj);
  }
  CKitMDIChildWnd* CreateNewWindow(LPCTSTR name, CObject* pObj) override { return Open(name, pObj); }
  CRuntimeClass* GetDocumentObjectClass() const override { return RUNTIME_CLASS(CDocNote); }
};

// What a layout sets of the client area besides its documents.
std::string Mode(Frame& frame) {
  const CKitMainClientAreaWnd& area = frame.m_wndClientArea;
  const MDITabSettings& t = area.GetTabSettings();
  std::string out;
  for (int v : {static_cast<int>(area.m_bMDITabs), static_cast<int>(area.m_bTabGroups),
                static_cast<int>(area.m_bTabsVisible), area.m_nGroupAlignment, area.m_nResizeMargin,
                area.m_nNewGroupZone, static_cast<int>(area.GetTabGroups().GetCount()), t.location, t.style,
                t.showIcons, t.closeButton, t.customTooltips, t.autoColor, t.activeFilesMenu, t.reorderByDrag,
                t.borderSize, t.tabFrame})
    out += std::to_string(v) + ",";
  return out;
}

int ChildWindows(HWND parent) {
  int n = 0;
  for (HWND h = ::GetWindow(parent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) ++n;
  return n;
}

// Mode() and the rest of the frame that a layout may leave changed.
std::string State(Frame& frame) {
  CKitMainClientAreaWnd& area = frame.m_wndClientArea;
  std::string out = Mode(frame) + "|";
  for (long v : {static_cast<long>(area.GetStyle()), static_cast<long>(area.GetExStyle()),
                 static_cast<long>(area.IsWindowVisible()), static_cast<long>(area.m_nLayoutRemainder),
                 static_cast<long>(area.m_bDropVertical), static_cast<long>(area.m_bLockUpdates),
                 static_cast<long>(area.m_mapTabIcons.GetCount()), static_cast<long>(area.m_mapGroupImages.GetCount()),
                 static_cast<long>(area.m_lstRetiredGroups.GetCount()),
                 static_cast<long>(area.m_wndTab.IsWindowVisible()), static_cast<long>(area.m_wndTab.GetStyle()),
                 static_cast<long>(area.m_wndTab.GetTabsNum()), static_cast<long>(ChildWindows(frame.GetSafeHwnd())),
                 static_cast<long>(ChildWindows(area.GetSafeHwnd()))})
    out += std::to_string(v) + ",";
  CRect r;
  for (CWnd* w : {static_cast<CWnd*>(&frame), static_cast<CWnd*>(&area), static_cast<CWnd*>(&area.m_wndTab)}) {
    w->GetWindowRect(r);
    out += std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom) + ",";
  }
  r = area.m_rectDropFrame;
  out += std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
  return out;
}

struct Scene {
  Scene() {
    NV_FUZZ_CHECK(nv::test::UseHeadless(640, 480));
    nv::fuzz::UseScratchRegistry();
    NewFrame();
    made = State(*frame);
    const CKitMainClientAreaWnd& area = frame->m_wndClientArea;
    madeSettings = area.m_tabSettings;
    madeAlignment = area.m_nGroupAlignment;
    madeMargin = area.m_nResizeMargin;
    madeZone = area.m_nNewGroupZone;
  }
  // A small frame: a new one's surface is made, cleared and painted whole,
  // and so is its client area whenever a layout changes mode.
  void NewFrame() {
    frame = new Frame;
    NV_FUZZ_CHECK(frame->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 320, 240)));
    frame->RecalcLayout();
  }
  // The frame as made for the next input.
  void Reset() {
    CKitMainClientAreaWnd& area = frame->m_wndClientArea;
    // Groups whose documents are all closed: turned off, and the retired
    // ones ended as the client area ends them when it goes.
    if (area.m_bTabGroups && !area.m_bMDITabs && area.GetTabGroups().IsEmpty() &&
        ChildWindows(area.GetSafeHwnd()) == area.m_lstRetiredGroups.GetCount()) {
      area.EnableMDITabbedGroups(FALSE, madeSettings);
      for (POSITION pos = area.m_lstRetiredGroups.GetHeadPosition(); pos != nullptr;) {
        auto* group = static_cast<CKitTabWnd*>(area.m_lstRetiredGroups.GetNext(pos));
        group->DestroyWindow();
        delete group;
      }
      area.m_lstRetiredGroups.RemoveAll();
      nv::fuzz::Pump();
    }
    // The names a load reopened; the next load starts the list afresh.
    area.m_lstRestoredDocs.RemoveAll();
    // Without tabs or groups shown the settings were read and kept, never
    // applied to a tab window: nothing else of the frame holds them.
    if (!area.m_bMDITabs && !area.m_bTabGroups && !area.m_bTabsVisible && area.GetTabGroups().IsEmpty()) {
      area.m_tabSettings = madeSettings;
      area.m_nGroupAlignment = madeAlignment;
      area.m_nResizeMargin = madeMargin;
      area.m_nNewGroupZone = madeZone;
    }
    if (State(*frame) == made) return;
    frame->DestroyWindow();  // the frame deletes itself
    nv::fuzz::Pump();
    NewFrame();
    NV_FUZZ_CHECK(State(*frame) == made);
  }
  Frame* frame = nullptr;
  std::string made;
  MDITabSettings madeSettings{};
  int madeAlignment = 0, madeMargin = 0, madeZone = 0;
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

void Pump() { nv::fuzz::Pump(); }

std::vector<Doc*> Children(Frame& frame) {
  std::vector<Doc*> out;
  for (HWND h = ::GetWindow(frame.m_hWndMDIClient, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    if (auto* doc = dynamic_cast<Doc*>(CWnd::FromHandlePermanent(h))) out.push_back(doc);
  return out;
}

// The mode, and each document window with its note, in window order.
std::string Describe(Frame& frame) {
  CKitMainClientAreaWnd& area = frame.m_wndClientArea;
  std::string out = std::to_string(area.HasMDITabs()) + std::to_string(area.HasTabGroups()) + ":" +
                    std::to_string(area.GetTabGroups().GetCount()) + ":";
  for (Doc* doc : Children(frame)) out += std::string(doc->name) + "/" + std::string(doc->note) + ";";
  return out;
}

void WriteValue(const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  NV_FUZZ_CHECK(reg.CreateKey(kKey));
  NV_FUZZ_CHECK(reg.Write("MDITabsState", const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& scene = TheScene();
  Frame& frame = *scene.frame;
  frame.Open("first.txt", nullptr);
  Pump();
  WriteValue(data, size);
  if (!frame.LoadMDIState(kProfile)) {
    Pump();
    // A value that reads nothing changes nothing; one damaged further on
    // closes what it had reopened.
    NV_FUZZ_CHECK(size == 0 || Children(frame).empty());
    NV_FUZZ_CHECK(!frame.m_wndClientArea.m_bLockUpdates);
  } else {
    Pump();
    const std::string loaded = Describe(frame);
    NV_FUZZ_CHECK(frame.SaveMDIState(kProfile));
    NV_FUZZ_CHECK(frame.LoadMDIState(kProfile));
    Pump();
    NV_FUZZ_CHECK(Describe(frame) == loaded);
  }
  for (Doc* doc : Children(frame)) doc->DestroyWindow();
  Pump();
  scene.Reset();
  nv::fuzz::Idle();
  return 0;
}
