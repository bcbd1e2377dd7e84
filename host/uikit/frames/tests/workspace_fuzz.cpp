// Fuzz entry for the workspace's saved managers: byte 0 picks the value the
// rest is, as the registry holds it: the frame's accelerators (keyboard),
// the views' double-click commands (mouse), a context menu's customized
// form, or the user tools. Whatever the bytes, the manager either refuses
// them and keeps what it had, or takes them, and then what it saves reads
// back as the same.
#include <mfc.h>
#include <win/displaytest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "fuzz_windows.h"
#include "kitcontextmenu.h"
#include "kitframewnd.h"
#include "kitkeyboardmanager.h"
#include "kitlinkedareas.h"
#include "kitmousemanager.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kitusertools.h"
#include "menuhash.h"

namespace {

constexpr char kKeyboard[] = "Software\\Norvale Fuzz\\Keyboard\\";
constexpr char kMouse[] = "Software\\Norvale Fuzz\\Mouse\\";
constexpr char kContextKey[] = "Software\\Norvale Fuzz\\ContextMenus";
constexpr char kContext[] = "Software\\Norvale Fuzz\\ContextMenus\\";
constexpr char kTools[] = "Software\\Norvale Fuzz\\Tools\\";
constexpr UINT kMenuId = 0x7100;

void WriteValue(const CString& key, LPCTSTR name, const uint8_t* data, size_t size) {
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, FALSE);
  NV_FUZZ_CHECK(reg.CreateKey(key));
  NV_FUZZ_CHECK(reg.Write(name, const_cast<BYTE*>(data), static_cast<UINT>(size)));
}

class Mouse : public CKitMouseManager {
 public:
  std::string Describe() const {
    std::map<int, UINT> sorted;
    for (POSITION pos = m_ViewsToCommands.GetStartPosition(); pos;) {
      int view = 0;
      UINT cmd = 0;
      m_ViewsToCommands.GetNextAssoc(pos, view, cmd);
      sorted[view] = cmd;
    }
    std::string out;
    for (const auto& [view, cmd] : sorted) out += std::to_string(view) + "=" + std::to_string(cmd) + ",";
    return out;
  }
};

class ContextMenus : public CKitContextMenuManager {
 public:
  ContextMenus() {
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenu(sub, MF_STRING, 0x7101, "&Copy");
    ::AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(sub, MF_STRING, 0x7102, "&Paste");
    HMENU menu = ::CreateMenu();
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Chart");
    m_Menus.SetAt(kMenuId, menu);
    m_MenuNames.SetAt("Chart", menu);
  }
  HMENU Sub() const { return ::GetSubMenu(GetMenuById(kMenuId), 0); }
  // The ids the menu cache holds for the menu; "none" when it holds nothing.
  std::string Cached() const {
    CKitPopupMenuBar bar;
    if (!g_menuHash.LoadMenuBar(Sub(), &bar)) return "none";
    std::string out;
    for (int i = 0; i < bar.GetCount(); ++i) out += std::to_string(bar.GetButton(i)->m_nID) + ",";
    return out;
  }
};

std::string DescribeTools(const CKitUserToolsManager& tools) {
  std::string out;
  for (POSITION pos = tools.GetUserTools().GetHeadPosition(); pos;) {
    const auto* tool = static_cast<const CKitUserTool*>(tools.GetUserTools().GetNext(pos));
    NV_FUZZ_CHECK(tool != nullptr && tool->IsKindOf(RUNTIME_CLASS(CKitUserTool)));
    out += std::to_string(tool->GetCommandId()) + ":" + std::string(tool->m_strLabel) + "|" +
           std::string(tool->GetCommand()) + "|" + std::string(tool->m_strArguments) + "|" +
           std::string(tool->m_strInitialDirectory) + ";";
  }
  return out;
}

std::string DescribeAccelerators(HACCEL accel) {
  std::string out;
  const int count = ::CopyAcceleratorTable(accel, nullptr, 0);
  std::vector<ACCEL> records(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) ::CopyAcceleratorTable(accel, records.data(), count);
  for (const ACCEL& a : records)
    out += std::to_string(a.fVirt) + "/" + std::to_string(a.key) + "/" + std::to_string(a.cmd) + ",";
  return out;
}

struct Scene {
  Scene() {
    NV_FUZZ_CHECK(nv::test::UseHeadless(1024, 768));
    nv::fuzz::UseScratchRegistry();
    nv::fuzz::UseScratchTemp();
    frame = new CKitFrameWnd;
    NV_FUZZ_CHECK(frame->Create(nullptr, "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY, VK_F5, 101}};
    start = ::CreateAcceleratorTable(table, 2);
    frame->m_hAccelTable = ::CreateAcceleratorTable(table, 2);
  }
  CKitFrameWnd* frame = nullptr;
  HACCEL start = nullptr;
  CKitKeyboardManager keyboard;
  ContextMenus contextMenus;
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

void CheckKeyboard(Scene& scene, const uint8_t* data, size_t size) {
  WriteValue(CString(kKeyboard) + "ZIDKeyboard-0", "Accelerators", data, size);
  const std::string before = DescribeAccelerators(scene.frame->m_hAccelTable);
  NV_FUZZ_CHECK(scene.keyboard.LoadState(kKeyboard, scene.frame));
  NV_FUZZ_CHECK(scene.frame->m_hAccelTable != nullptr);
  const std::string loaded = DescribeAccelerators(scene.frame->m_hAccelTable);
  // Fewer than one whole record leaves the table the frame had.
  if (size < 6) NV_FUZZ_CHECK(loaded == before);
  NV_FUZZ_CHECK(scene.keyboard.SaveState(kKeyboard, scene.frame));
  NV_FUZZ_CHECK(scene.keyboard.LoadState(kKeyboard, scene.frame));
  NV_FUZZ_CHECK(DescribeAccelerators(scene.frame->m_hAccelTable) == loaded);
  // The next input starts from the frame's own table again.
  ACCEL table[2];
  NV_FUZZ_CHECK(::CopyAcceleratorTable(scene.start, table, 2) == 2);
  NV_FUZZ_CHECK(scene.keyboard.UpdateAccelTable(nullptr, table, 2, scene.frame));
}

void CheckMouse(const uint8_t* data, size_t size) {
  WriteValue(kMouse, "Mouse", data, size);
  Mouse mouse;
  mouse.SetCommandForDblClick(1, 100);
  mouse.SetCommandForDblClick(2, 101);
  const std::string before = mouse.Describe();
  if (!mouse.LoadState(kMouse)) {
    NV_FUZZ_CHECK(mouse.Describe() == before);
    return;
  }
  const std::string loaded = mouse.Describe();
  NV_FUZZ_CHECK(mouse.SaveState(kMouse));
  NV_FUZZ_CHECK(mouse.LoadState(kMouse));
  NV_FUZZ_CHECK(mouse.Describe() == loaded);
}

void CheckContextMenus(Scene& scene, const uint8_t* data, size_t size) {
  // A menu bar's saved state is more values than the one this input
  // writes: what an earlier input saved goes first, so that none of it is
  // read by this one. (The other managers save just the value they read,
  // which every input of theirs writes anew.)
  static bool saved = false;
  if (saved) ::RegDeleteTree(HKEY_CURRENT_USER, kContextKey);
  saved = false;
  CString key;
  key.Format("%sZIDToolBar-0%x", kContext, kMenuId);
  WriteValue(key, "Buttons", data, size);
  ContextMenus& menus = scene.contextMenus;
  NV_FUZZ_CHECK(menus.ResetState());
  NV_FUZZ_CHECK(menus.LoadState(kContext));
  const std::string loaded = menus.Cached();
  if (loaded != "none") {
    saved = true;
    NV_FUZZ_CHECK(menus.SaveState(kContext));
    NV_FUZZ_CHECK(menus.ResetState());
    NV_FUZZ_CHECK(menus.LoadState(kContext));
    NV_FUZZ_CHECK(menus.Cached() == loaded);
  }
  NV_FUZZ_CHECK(menus.ResetState());
}

void CheckTools(const uint8_t* data, size_t size) {
  WriteValue(kTools, "Tools", data, size);
  CKitUserToolsManager tools(0x8000, 0x8001, 0x8010);
  CKitUserTool* tool = tools.CreateNewTool();
  NV_FUZZ_CHECK(tool != nullptr);
  tool->m_strLabel = "Editor";
  const std::string before = DescribeTools(tools);
  if (!tools.LoadState(kTools)) {
    NV_FUZZ_CHECK(DescribeTools(tools) == before);
    return;
  }
  const std::string loaded = DescribeTools(tools);
  NV_FUZZ_CHECK(tools.SaveState(kTools));
  NV_FUZZ_CHECK(tools.LoadState(kTools));
  NV_FUZZ_CHECK(DescribeTools(tools) == loaded);
}

}  // namespace

NV_FUZZ_ENGINE_DEFAULTS("-entropic=0")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Scene& scene = TheScene();
  switch (data[0] % 4) {
    case 0: CheckKeyboard(scene, data + 1, size - 1); break;
    case 1: CheckMouse(data + 1, size - 1); break;
    case 2: CheckContextMenus(scene, data + 1, size - 1); break;
    default: CheckTools(data + 1, size - 1); break;
  }
  nv::fuzz::Idle();
  return 0;
}
