// Customization speed on the headless display: building the catalogue of
// commands from a frame menu of 300 commands and five toolbar resources
// (aim: under 10 ms), opening the customization sheet with every page
// filled and closing it again (aim: under 100 ms), and a full repaint of
// the image paint area for a 32 x 32 image (aim: under 1 ms).
#include <benchmark/benchmark.h>
#include <win/displaytest.h>

#include <string>

#include "kitframewnd.h"
#include "kitimagepaintarea.h"
#include "kitkeyboardmanager.h"
#include "kitmousemanager.h"
#include "kittoolbarcustomize.h"

namespace {

void UseDisplay() {
  static bool once = nv::test::UseHeadless(1920, 1080);
  (void)once;
}

// Ten popups of 30 commands each, ids from 1000.
HMENU MakeMenu() {
  HMENU menu = ::CreateMenu();
  for (int p = 0; p < 10; ++p) {
    HMENU popup = ::CreatePopupMenu();
    for (int i = 0; i < 30; ++i) {
      const UINT id = 1000 + static_cast<UINT>(p * 30 + i);
      const std::string text = "Command &" + std::to_string(id) + "\tCtrl+" + std::to_string(i);
      ::AppendMenu(popup, MF_STRING, id, text.c_str());
    }
    const std::string title = "Menu &" + std::to_string(p);
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title.c_str());
  }
  return menu;
}

void BM_Catalogue300CommandsFiveToolbars(benchmark::State& state) {
  CFrameWnd frame;  // no window: the catalogue reads only its menu
  frame.m_hMenuDefault = MakeMenu();
  for (auto _ : state) {
    CKitToolbarCustomize catalogue(&frame, TRUE, 0x100);
    for (UINT toolbar = 700; toolbar < 705; ++toolbar) catalogue.AddToolBar("Toolbar", toolbar);
    benchmark::DoNotOptimize(catalogue.GetCommandName(1149));
  }
  ::DestroyMenu(frame.m_hMenuDefault);
  frame.m_hMenuDefault = nullptr;
}
BENCHMARK(BM_Catalogue300CommandsFiveToolbars)->Unit(benchmark::kMillisecond);

void BM_OpenSheetWithEveryPage(benchmark::State& state) {
  UseDisplay();
  CWinApp app("BenchCustomize");
  CKitKeyboardManager keyboard;
  CKitMouseManager mouse;
  for (UINT view = 1; view <= 5; ++view) mouse.AddView(static_cast<int>(view), ("View " + std::to_string(view)).c_str());
  auto* frame = new CKitFrameWnd;  // deletes itself with its window
  frame->Create(nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600));
  frame->m_hMenuDefault = MakeMenu();
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', 1000}, {FVIRTKEY | FCONTROL, 'S', 1001}};
  frame->m_hAccelTable = ::CreateAcceleratorTable(keys, 2);
  app.m_pMainWnd = frame;
  for (auto _ : state) {
    auto* sheet = new CKitToolbarCustomize(frame, TRUE, 0x1F);  // deletes itself with its window
    for (UINT toolbar = 700; toolbar < 705; ++toolbar) sheet->AddToolBar("Toolbar", toolbar);
    sheet->Create();
    for (int page = 0; page < sheet->GetPageCount(); ++page) sheet->SetActivePage(page);
    sheet->DestroyWindow();
  }
  app.m_pMainWnd = nullptr;
  const HMENU menu = frame->m_hMenuDefault;
  frame->m_hMenuDefault = nullptr;
  frame->DestroyWindow();
  ::DestroyMenu(menu);
}
BENCHMARK(BM_OpenSheetWithEveryPage)->Unit(benchmark::kMillisecond);

class NoHost : public CKitImagePaintHost {
 public:
  void OnPickColor(COLORREF) override {}
};

void BM_RepaintPaintArea32(benchmark::State& state) {
  UseDisplay();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 32;
  bi.bmiHeader.biHeight = -32;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  CBitmap bitmap;
  bitmap.Attach(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < 32 * 32; ++i) pixels[i] = (i * 2654435761u) & 0xFFFFFF;
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), "editor", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0);
  NoHost host;
  CImagePaintArea area(&host);
  area.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 266, 266), &parent, 16513);
  area.SetBitmap(&bitmap);
  for (auto _ : state) area.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  area.DestroyWindow();
  parent.DestroyWindow();
}
BENCHMARK(BM_RepaintPaintArea32)->Unit(benchmark::kMicrosecond);

}  // namespace
