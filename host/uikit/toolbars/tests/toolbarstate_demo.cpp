// A frame with two toolbars for the gui test of saved toolbar state: the
// first carries Open, Save and Print, the second Cut and Paste and the port
// chooser (an editable combo box of COM1 .. COM3). Alt-drags rearrange the
// bars. The state is read from the registry at the start and written when
// Ctrl+Q closes the frame.
//
//   uikit-toolbarstate-demo [--quit]
//
// Once the frame shows, and again after Ctrl+E, it tells on its standard
// output: "button BAR ID X Y" for each button of each bar (BAR a or b, the
// button's centre on the screen), "arrow X Y" (the port chooser's painted
// drop-down arrow), "item N X Y" (item N of its list while the list is open), "combo
// SELECTED TEXT" (its selection and field text) and "ready".
// --quit closes the frame as soon as it has told (the state is saved).
#include <mfc.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "kitinstall.h"
#include "kittoolbar.h"
#include "kittoolbarcomboboxbutton.h"
#include "kittoolbarkit.h"

namespace {

constexpr char kProfile[] = "Software\\Norvale Tests\\ToolbarStateDemo\\";
constexpr UINT kPorts = 32900;

// The frame handles the port chooser's command, so the bar keeps it enabled.
class Frame : public kit::HookFrame {
 protected:
  afx_msg void OnPorts() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, kit::HookFrame)
  ON_COMMAND(kPorts, OnPorts)
END_MESSAGE_MAP()

struct Demo {
  Frame* frame = nullptr;  // deletes itself with its window
  std::unique_ptr<CKitToolBar> a, b;
};

CKitToolBar* NewBar(CWnd* frame, UINT id, int y) {
  auto* bar = new CKitToolBar;
  bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, id);
  bar->SetOwner(frame);
  bar->SetWindowPos(nullptr, 0, y, 420, 34, SWP_NOZORDER | SWP_NOACTIVATE);
  return bar;
}

void AddButtons(CKitToolBar* bar, std::initializer_list<UINT> ids) {
  for (UINT id : ids) bar->AddButton(new CKitToolbarButton(id, -1, "Btn"));
}

CKitToolbarComboBoxButton* Ports(CKitToolBar* bar) {
  const int index = bar->CommandToIndex(kPorts);
  return index < 0 ? nullptr : DYNAMIC_DOWNCAST(CKitToolbarComboBoxButton, bar->GetButton(index));
}

void Tell(const Demo& demo) {
  for (auto [name, bar] : {std::pair{"a", demo.a.get()}, std::pair{"b", demo.b.get()}}) {
    for (int i = 0; i < bar->GetCount(); ++i) {
      CKitToolbarButton* button = bar->GetButton(i);
      CPoint centre = button->Rect().CenterPoint();
      bar->ClientToScreen(&centre);
      std::printf("button %s %u %d %d\n", name, button->m_nID, static_cast<int>(centre.x), static_cast<int>(centre.y));
    }
    if (CKitToolbarComboBoxButton* ports = Ports(bar)) {
      CPoint arrow = ports->GetDropArrowRect().CenterPoint();
      bar->ClientToScreen(&arrow);
      std::printf("arrow %d %d\n", static_cast<int>(arrow.x), static_cast<int>(arrow.y));
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (ports->GetComboWindow() && ports->GetComboWindow()->GetDroppedState() &&
          ::SendMessage(ports->GetComboWindow()->GetSafeHwnd(), CB_GETCOMBOBOXINFO, 0,
                        reinterpret_cast<LPARAM>(&info))) {
        for (int n = 0; n < ports->GetItemCount(); ++n) {
          CRect item;
          ::SendMessage(info.hwndList, LB_GETITEMRECT, n, reinterpret_cast<LPARAM>(&item));
          CPoint p = item.CenterPoint();
          ::ClientToScreen(info.hwndList, &p);
          std::printf("item %d %d %d\n", n, static_cast<int>(p.x), static_cast<int>(p.y));
        }
      }
      std::printf("combo %d %s\n", ports->GetSelectedIndex(), static_cast<LPCTSTR>(ports->GetFieldText()));
    }
  }
  std::printf("ready\n");
  std::fflush(stdout);
}

void Save(const Demo& demo) {
  CKitToolBar::SaveParameters(kProfile);
  demo.a->SaveState(kProfile, 0);
  demo.b->SaveState(kProfile, 1);
}

int Run(bool quit) {
  ::OleInitialize(nullptr);
  CKitToolBar::EnableAltCustomization(TRUE);
  Demo demo;
  demo.frame = new Frame;
  if (!demo.frame->Create(nullptr, "Toolbar state demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(60, 60, 540, 260)))
    return 1;
  demo.a.reset(NewBar(demo.frame, 0xE900, 0));
  demo.b.reset(NewBar(demo.frame, 0xE901, 40));
  AddButtons(demo.a.get(), {100, 101, 102});
  AddButtons(demo.b.get(), {200, 201});
  auto* ports = new CKitToolbarComboBoxButton(kPorts, -1, CBS_DROPDOWN, 110);
  for (int n = 1; n <= 3; ++n) ports->SetText(("COM" + std::to_string(n)).c_str(), n);
  ports->m_nSelected = 0;
  demo.b->AddButton(ports);
  CKitToolBar::LoadParameters(kProfile);
  demo.a->LoadState(kProfile, 0);
  demo.b->LoadState(kProfile, 1);
  demo.a->PositionButtons();
  demo.b->PositionButtons();
  demo.frame->UpdateWindow();

  // Tells once the first paint is done, then serves the keys.
  bool told = false, running = true;
  MSG msg;
  while (running) {
    if (!told && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      Tell(demo);
      told = true;
      if (quit) break;
    }
    if (!::GetMessage(&msg, nullptr, 0, 0)) break;
    if (msg.message == WM_KEYDOWN && (::GetKeyState(VK_CONTROL) & 0x8000)) {
      if (msg.wParam == 'E') {
        Tell(demo);
        continue;
      }
      if (msg.wParam == 'Q') {
        running = false;
        continue;
      }
    }
    if (!CWnd::WalkPreTranslateTree(demo.frame->GetSafeHwnd(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  Save(demo);
  demo.a->DestroyWindow();
  demo.b->DestroyWindow();
  demo.frame->DestroyWindow();
  ::OleUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KitInstall();
  const bool quit = argc > 1 && std::strcmp(argv[1], "--quit") == 0;
  return Run(quit);
}
