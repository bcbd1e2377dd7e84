// The colour dialog, run modally and driven by a dialog script: the pages
// kept in step with one another and with the preview, clamping, values that
// survive being shown and read back, Ctrl+C, and the eyedropper over a test
// window of known colour.
#include <gtest/gtest.h>
#include <win/clipboard.h>
#include <win/dialogscript.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <string>

#include "kitcolordialog.h"
#include "kitdrawmanager.h"
#include "kittesting.h"

namespace {

using DM = CKitDrawManager;

// Runs the dialog with the script; the script ends it.
INT_PTR RunScripted(CKitColorDialog& dlg, const std::function<void(CKitColorDialog&)>& script) {
  // DoModal does not return until the dialog ends, so the driver has to exist before the call. It
  // picks out the dialog by its template id and hands the script the dialog object instead of the
  // window handle.
  nv::test::DialogScript driver([&](HWND) { script(dlg); }, nv::test::DialogMatch::Template(IDD_KITCOLOR_DIALOG));
  return dlg.DoModal();
}

// The text is read from a child of the page, not of the dialog, so the page must already have its
// window.
std::string Text(CWnd* page, UINT id) {
  CString s;
  page->GetDlgItemText(static_cast<int>(id), s);
  return static_cast<LPCSTR>(s);
}

// Gives an empty string both when the clipboard cannot be opened and when it holds no text, so a
// failed copy shows up as a mismatch in the caller.
std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    // The text is copied while the block is locked and the clipboard is open. The handle belongs
    // to the clipboard and is not freed here.
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

TEST(ColorDialogTest, EveryEditValueSurvivesShowAndReadBack) {
  // Typing 0 to 255 must be lossless: each value becomes a fraction and has to come back as the
  // same number.
  for (UINT v = 0; v <= 255; ++v) EXPECT_EQ(CColorPage2::ToEdit(CColorPage2::FromEdit(v)), v) << v;
  EXPECT_EQ(CColorPage2::FromEdit(0), 0.0);
  EXPECT_EQ(CColorPage2::FromEdit(255), 1.0);
  EXPECT_EQ(CColorPage2::ToEdit(1.0), 255u);
  // 0.9999 * 255 is about 254.97, so cutting off the fraction would give 254 and fail here.
  EXPECT_EQ(CColorPage2::ToEdit(0.9999), 255u);
}

class ColorDialogRunTest : public ::testing::Test {
 protected:
  // As a fixture member the scheme is in force before the test body creates a dialog, and it is
  // undone after the body ends.
  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
};

TEST_F(ColorDialogRunTest, CustomPageKeepsEditsPickersAndPreviewInStep) {
  CKitColorDialog dlg(RGB(10, 20, 30));
  const INT_PTR result = RunScripted(dlg, [](CKitColorDialog& d) {
    ASSERT_NE(d.m_pPropSheet, nullptr);
    EXPECT_EQ(d.m_pPropSheet->GetPageCount(), 2);
    EXPECT_TRUE(d.m_pPageStandard->GetSafeHwnd()) << "the Standard page shows first";
    // The edits are reached through the Custom page's window, so the page is made active and its
    // handle checked before any text is read.
    ASSERT_TRUE(d.m_pPropSheet->SetActivePage(1));
    CColorPage2* page = d.m_pPageCustom;
    ASSERT_TRUE(page->GetSafeHwnd());
    EXPECT_EQ(Text(page, IDC_KITCOLOR_RED), "10");
    EXPECT_EQ(Text(page, IDC_KITCOLOR_BLUE), "30");

    // Red beyond the range shows as 255 and the new colour takes it.
    page->SetDlgItemText(IDC_KITCOLOR_RED, "300");
    // There is no message pumping between setting the text and these checks: the clamp and the
    // updates must happen inside the edit's change notification.
    EXPECT_EQ(Text(page, IDC_KITCOLOR_RED), "255");
    EXPECT_EQ(d.GetColor(), RGB(255, 20, 30));
    double h, s, l;
    // Mind the argument order: RGBToHLS fills hue, saturation, luminance, while HLSToRGB takes
    // hue, luminance, saturation.
    DM::RGBToHLS(RGB(255, 20, 30), &h, &s, &l);
    EXPECT_EQ(Text(page, IDC_KITCOLOR_H), std::to_string(CColorPage2::ToEdit(h)));
    EXPECT_EQ(Text(page, IDC_KITCOLOR_L), std::to_string(CColorPage2::ToEdit(l)));
    EXPECT_DOUBLE_EQ(page->m_wndColorPicker.GetHue(), h);
    EXPECT_DOUBLE_EQ(page->m_wndLum.GetLuminance(), l);
    EXPECT_EQ(d.m_pPageStandard->m_wndHexPicker.GetColor(), RGB(255, 20, 30));
    EXPECT_EQ(d.m_wndPreview.GetColor(), RGB(255, 20, 30));

    // An empty edit is left alone until it holds a number again.
    page->SetDlgItemText(IDC_KITCOLOR_GREEN, "");
    EXPECT_EQ(d.GetColor(), RGB(255, 20, 30));
    page->SetDlgItemText(IDC_KITCOLOR_GREEN, "40");
    EXPECT_EQ(d.GetColor(), RGB(255, 40, 30));

    // HSL edits: the fractions read back exactly, the RGB edits follow.
    page->SetDlgItemText(IDC_KITCOLOR_H, "0");
    page->SetDlgItemText(IDC_KITCOLOR_S, "255");
    page->SetDlgItemText(IDC_KITCOLOR_L, "128");
    // The edits hold 0, 255 and 128, which stand for hue 0.0, saturation 1.0 and luminance 128 /
    // 255, about 0.502. The colour is compared after the third edit, because each edit changes it
    // on its own.
    const COLORREF expect = DM::HLSToRGB(0.0, 128 / 255.0, 1.0);
    EXPECT_EQ(d.GetColor(), expect);
    EXPECT_EQ(Text(page, IDC_KITCOLOR_RED), std::to_string(GetRValue(expect)));
    EXPECT_EQ(Text(page, IDC_KITCOLOR_GREEN), std::to_string(GetGValue(expect)));
    EXPECT_DOUBLE_EQ(page->m_wndColorPicker.GetHue(), 0.0);
    EXPECT_DOUBLE_EQ(page->m_wndColorPicker.GetSaturation(), 1.0);
    // Shown again, the values stay as typed.
    EXPECT_EQ(Text(page, IDC_KITCOLOR_H), "0");
    EXPECT_EQ(Text(page, IDC_KITCOLOR_L), "128");

    // A click on the plane fills both groups of edits.
    CRect plane;
    page->m_wndColorPicker.GetClientRect(plane);
    // A quarter of the way across should give a hue near 0.25. The integer division and the
    // whole-pixel position explain the tolerance of 0.01 below.
    CPoint at(plane.Width() / 4, plane.Height() / 2);
    page->m_wndColorPicker.ClientToScreen(&at);
    nv::test::MouseDown(at.x, at.y);
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
    const double hue = page->m_wndColorPicker.GetHue();
    EXPECT_NEAR(hue, 0.25, 0.01);
    EXPECT_EQ(Text(page, IDC_KITCOLOR_H), std::to_string(CColorPage2::ToEdit(hue)));
    // Compared exactly: the bar must get the plane's own hue, not one worked out again from the
    // rounded RGB bytes.
    EXPECT_EQ(page->m_wndLum.GetHue(), hue);
    EXPECT_EQ(Text(page, IDC_KITCOLOR_RED), std::to_string(GetRValue(page->m_wndColorPicker.GetColor())));
    EXPECT_EQ(d.GetColor(), page->m_wndColorPicker.GetColor());
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(ColorDialogRunTest, StandardPagePicksAndDoubleClickCloses) {
  CKitColorDialog dlg(RGB(0, 0, 0));
  // Kept outside the script because it is compared once more after the dialog has closed.
  COLORREF picked = 0;
  const INT_PTR result = RunScripted(dlg, [&](CKitColorDialog& d) {
    CColorPage1* page = d.m_pPageStandard;
    ASSERT_TRUE(page->GetSafeHwnd());
    // Index 0 is the centre and 1 to 6 the first ring, so cell 8 lies in the second ring.
    const CCellObj* cell = page->m_wndHexPicker.GetCells()[8];
    picked = cell->m_color;
    CPoint at(cell->m_x, cell->m_y);
    page->m_wndHexPicker.ClientToScreen(&at);
    nv::test::Click(at.x, at.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(d.GetColor(), picked);
    // The Custom page is not activated in this test, so its member is checked and not the text of
    // its edit.
    EXPECT_EQ(d.m_pPageCustom->m_r, GetRValue(picked));
    EXPECT_EQ(page->m_wndGreyPicker.GetColor(), picked);

    // A grey: the honeycomb takes it too.
    const CCellObj* grey = page->m_wndGreyPicker.GetCells()[4];
    CPoint g(grey->m_x, grey->m_y);
    page->m_wndGreyPicker.ClientToScreen(&g);
    // A second passes between the presses so that they are not joined into a double click, which
    // would close the dialog.
    nv::test::RunFor(1000, 100);
    nv::test::Click(g.x, g.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(d.GetColor(), RGB(192, 192, 192));
    EXPECT_EQ(page->m_wndHexPicker.GetColor(), RGB(192, 192, 192));

    // A double click on a cell ends the dialog with that colour.
    nv::test::RunFor(1000, 100);
    // The colour is grey by now, so the double click must both pick the cell's colour again and
    // end the dialog. The script makes no EndDialog call of its own.
    nv::test::DoubleClick(at.x, at.y);
    nv::test::RunUntilIdle();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.GetColor(), picked);
}

TEST_F(ColorDialogRunTest, CtrlCCopiesTheNewColourAsText) {
  CKitColorDialog dlg(RGB(1, 2, 3));
  RunScripted(dlg, [](CKitColorDialog& d) {
    d.SetNewColor(RGB(255, 0, 128));
    // Ctrl stays down for both keys. The pumping lets the key state take effect before
    // PreTranslateMessage is called directly with a hand-made message.
    nv::test::KeyDown(VK_CONTROL);
    nv::test::RunUntilIdle();
    for (WPARAM key : {WPARAM('C'), WPARAM(VK_INSERT)}) {
      // Emptied before each key, or the text left by Ctrl+C would let Ctrl+Insert pass without
      // copying.
      OpenClipboard(nullptr);
      EmptyClipboard();
      CloseClipboard();
      MSG msg{d.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
      d.PreTranslateMessage(&msg);
      EXPECT_EQ(ClipboardText(), "RGB (255, 0, 128)") << key;
    }
    nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(CKitColorDialog::ColorText(RGB(0, 10, 200)), "RGB (0, 10, 200)");
}

TEST_F(ColorDialogRunTest, EyedropperSamplesTheScreenAndEscapeRestores) {
  // A popup filled by its class brush, covering 700 to 800 across and 500 to 600 down, so both
  // mouse positions used below fall inside it.
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(RGB(10, 120, 200))), "target",
                              WS_POPUP | WS_VISIBLE, CRect(700, 500, 800, 600), nullptr, 0));
  nv::test::RunUntilIdle();
  // Return keeps the sampled colour; Escape brings back the one the dialog started with.
  struct Case {
    UINT key;
    COLORREF after;
  } cases[] = {{VK_RETURN, RGB(10, 120, 200)}, {VK_ESCAPE, RGB(50, 60, 70)}};
  for (const Case& c : cases) {
    CKitColorDialog dlg(RGB(50, 60, 70));
    RunScripted(dlg, [&](CKitColorDialog& d) {
      ASSERT_NE(d.m_hcurEyedropper, nullptr);
      // The moves and the key wait in the queue for the picking loop.
      nv::test::MouseMove(750, 550);
      nv::test::MouseMove(751, 551);
      nv::test::Key(c.key);
      // The picking loop runs inside this call, which returns only when the key has ended it. The
      // checks that follow therefore see the finished state: mode off, colour settled, capture
      // given up.
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KITCOLOR_SELECT, BN_CLICKED),
                    reinterpret_cast<LPARAM>(d.m_btnColorSelect.GetSafeHwnd()));
      EXPECT_FALSE(d.m_bPickerMode);
      EXPECT_EQ(d.GetColor(), c.after) << c.key;
      EXPECT_NE(CWnd::GetCapture(), &d);
      d.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.GetColor(), c.after);
  }
  target.DestroyWindow();
}

}  // namespace
