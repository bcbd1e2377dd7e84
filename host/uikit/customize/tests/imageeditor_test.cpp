// The image editor dialog, driven from inside its modal loop: every row of
// the preview, clear, paste centring and cropping through the clipboard,
// the colour bar's light grey, the colour picker's hand-over, and the tool
// palette with its idle update.
#include <gtest/gtest.h>
#include <win/dialog.h>
#include <win/dialogscript.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <vector>

#include "kitglobals.h"
#include "kitimageeditdlg.h"
#include "kittoolbarbutton.h"

// Runs the modal image editor on a 16 x 15 red bitmap and checks either the live dialog or the
// bitmap it leaves behind. A script hooked in before the modal loop starts runs the test's lambda
// and then ends the dialog. Paste and clear are sent as commands inside the loop, and their result
// is read from the fixture's bitmap after the loop has returned. That bitmap lives as long as the
// test, so successive runs within one test build on each other.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// A 32-bit image of the size, filled with the colour.
HBITMAP Dib(int w, int h, COLORREF fill) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the image top-down, with row 0 at the top.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // No device context is needed because DIB_RGB_COLORS uses no palette. The caller owns the
  // returned bitmap: the fixture attaches one to its CBitmap, the others are handed to the
  // clipboard.
  HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, dib);
  RECT r{0, 0, w, h};
  HBRUSH brush = ::CreateSolidBrush(fill);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return dib;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  // A bitmap can be selected into just one device context at a time, so the pixels are read after
  // the dialog is done with it.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  COLORREF c = ::GetPixel(dc, x, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return c;
}

class ImageEditorTest : public ::testing::Test {
 protected:
  // The odd height makes centring round: an 8-row picture leaves 7 spare rows.
  void SetUp() override { bitmap_.Attach(Dib(16, 15, kRed)); }
  // Runs the dialog; `inside` runs once its loop is idle, then it closes.
  void Run(std::function<void(CKitImageEditDlg&)> inside, int bitsPixel = -1) {
    CKitImageEditDlg dialog(&bitmap_, nullptr, bitsPixel);
    // Has to exist before DoModal(), which does not return until the dialog ends. A failed ASSERT
    // inside the lambda leaves the lambda alone, so EndDialog() still runs and the test cannot
    // hang there.
    nv::test::DialogScript driver(
        [&](HWND) {
          inside(dialog);
          dialog.EndDialog(IDOK);
        },
        nv::test::DialogMatch::Template(CKitImageEditDlg::IDD));
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  // The clipboard owns the bitmap after a successful SetClipboardData, so callers pass a fresh one
  // and do not delete it.
  void PutOnClipboard(HBITMAP picture) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::SetClipboardData(CF_BITMAP, picture);
    ::CloseClipboard();
  }
  CBitmap bitmap_;
};

TEST_F(ImageEditorTest, PreviewShowsEveryRow) {
  Run([&](CKitImageEditDlg& dialog) {
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    nv::test::RunUntilIdle();
    const CRect image = dialog.GetPreviewImageRect();
    EXPECT_EQ(image.Size(), CSize(16, 15));
    for (int y = image.top; y < image.bottom; ++y) {
      SCOPED_TRACE(y - image.top);
      EXPECT_EQ(nv::test::WindowPixel(dialog.GetSafeHwnd(), image.left + 3, y), kRed);
    }
    // The bottom edge is exclusive: this is the first row under the image, and face colour there
    // shows that the preview ends after 15 rows.
    EXPECT_EQ(nv::test::WindowPixel(dialog.GetSafeHwnd(), image.left + 3, image.bottom), globalData.clrBtnFace);
  });
}

TEST_F(ImageEditorTest, ClearAndPasteCentreOrCrop) {
  struct Case {
    const char* what;
    int w, h;
    CPoint inside, outside;  // a pixel of the pasted picture, one of the face around it
  };
  // Centring is (16 - 8) / 2 = 4 across and (15 - 8) / 2 = 3 down, rounded down. The negative
  // point marks a picture that covers everything and leaves no face colour to look for.
  const Case cases[] = {
      {"8 x 8 is centred at (4, 3)", 8, 8, CPoint(4, 3), CPoint(3, 3)},
      {"32 x 32 keeps its top-left part", 32, 32, CPoint(15, 14), CPoint(-1, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutOnClipboard(Dib(c.w, c.h, kBlue));
    Run([](CKitImageEditDlg& dialog) { dialog.SendMessage(WM_COMMAND, 16908); });
    EXPECT_EQ(PixelOf(bitmap_, c.inside.x, c.inside.y), kBlue);
    // For the small picture this corner was red before, so face colour here shows that pasting
    // also wipes what lies around the picture.
    EXPECT_EQ(PixelOf(bitmap_, 0, 0), c.outside.x < 0 ? kBlue : globalData.clrBtnFace);
    if (c.outside.x >= 0) {
      EXPECT_EQ(PixelOf(bitmap_, c.outside.x, c.outside.y), globalData.clrBtnFace);
    }
  }
  // The bitmap is blue all over after the large paste, so a spot that clearing missed would show.
  Run([](CKitImageEditDlg& dialog) { dialog.SendMessage(WM_COMMAND, 16909); });
  // The steps of 2 and 3 still reach the last row, 14, and the last column, 15.
  for (int y = 0; y < 15; y += 2) {
    for (int x = 0; x < 16; x += 3) {
      EXPECT_EQ(PixelOf(bitmap_, x, y), globalData.clrBtnFace);
    }
  }
}

TEST_F(ImageEditorTest, ColoursFromTheBarAndThePicker) {
  Run([](CKitImageEditDlg& dialog) {
    // Starts in picker mode so that the fall back to the pencil after a pick is a visible change.
    dialog.GetPaintArea().SetMode(CImagePaintArea::PaintColorPicker);
    dialog.OnPickColor(kBlue);
    EXPECT_EQ(dialog.GetColorBar().GetColor(), kBlue);
    EXPECT_EQ(dialog.GetPaintArea().GetMode(), CImagePaintArea::PaintPencil);
  });
}

TEST_F(ImageEditorTest, PaletteChoosesToolsAndShowsTheCurrentOne) {
  Run([](CKitImageEditDlg& dialog) {
    CImageEditorPaletteBar& palette = dialog.GetPaletteBar();
    ASSERT_TRUE(::IsWindow(palette.GetSafeHwnd()));
    EXPECT_FALSE(palette.IsRegularToolBar());
    std::vector<UINT> ids;
    for (int i = 0; i < palette.GetCount(); ++i) ids.push_back(palette.GetButton(i)->m_nID);
    EXPECT_EQ(ids, (std::vector<UINT>{16902, 16901, 16903, 16904, 16905, 16906, 0, 16907, 16908, 16909}));
    // Three tools a row.
    EXPECT_EQ(palette.GetButton(0)->Rect().top, palette.GetButton(2)->Rect().top);
    EXPECT_GT(palette.GetButton(3)->Rect().top, palette.GetButton(2)->Rect().top);

    // Neighbouring entries name different tools, so every click after the first has to change the
    // mode.
    const struct {
      int button;
      CImagePaintArea::PaintMode mode;
    } tools[] = {
        {3, CImagePaintArea::PaintLine},       {1, CImagePaintArea::PaintFill},
        {5, CImagePaintArea::PaintEllipse},    {4, CImagePaintArea::PaintRect},
        {2, CImagePaintArea::PaintColorPicker}, {0, CImagePaintArea::PaintPencil},
    };
    for (const auto& tool : tools) {
      SCOPED_TRACE(tool.button);
      const CPoint centre = palette.GetButton(tool.button)->Rect().CenterPoint();
      palette.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
      palette.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
      nv::test::RunUntilIdle();
      EXPECT_EQ(dialog.GetPaintArea().GetMode(), tool.mode);
      // MFC's modal loops send this message when idle; sending it here updates the check marks at
      // once. The loop below then expects the clicked tool checked and the other five not.
      dialog.SendMessage(WM_KICKIDLE);
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ((palette.GetButton(i)->m_nStyle & TBBS_CHECKED) != 0, i == tool.button) << i;
    }
  });
}

TEST_F(ImageEditorTest, PasteIsOfferedOnlyWithABitmapOnTheClipboard) {
  for (bool withBitmap : {false, true}) {
    SCOPED_TRACE(withBitmap);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // The clipboard is filled before the dialog opens, and the empty case must leave paste
    // disabled while clear stays enabled in both.
    if (withBitmap) ::SetClipboardData(CF_BITMAP, Dib(4, 4, kBlue));
    ::CloseClipboard();
    Run([&](CKitImageEditDlg& dialog) {
      dialog.SendMessage(WM_KICKIDLE);
      CImageEditorPaletteBar& palette = dialog.GetPaletteBar();
      const int paste = palette.CommandToIndex(16908);
      EXPECT_EQ((palette.GetButton(paste)->m_nStyle & TBBS_DISABLED) == 0, withBitmap);
      EXPECT_EQ(palette.GetButton(palette.CommandToIndex(16909))->m_nStyle & TBBS_DISABLED, 0u);
    });
  }
}

}  // namespace
