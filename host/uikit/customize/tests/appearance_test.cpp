// The button appearance dialog driven inside its modal loop: what it offers
// for each kind of button, the text and its accelerator part, the checks at
// OK, the write-back to the button and the command manager, new and edited
// user images through the image editor, and the preview of the default image.
#include <gtest/gtest.h>
#include <win/dialogscript.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kitbuttonappearancedlg.h"
#include "kitcustomizeinstall.h"
#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kitimageeditdlg.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarimages.h"

// The program's sandbox comes from its other test files: one per program,
// since each would nest its folder inside the one before.

namespace {

// Checks the button appearance dialog from the outside, by clicking its controls and reading back
// the button, the image strips and the command manager. The fixture fills a global and a user
// image strip with plain colours, so a single pixel tells which image was drawn or changed. Its
// Run method opens the dialog modally and hands its window to a callback, which has to end it or
// the test would stay in the loop. Tests that reach the image editor set up a second script for
// that nested dialog. The global strip, the default image map and the command manager are shared
// by the whole program, so TearDown empties them.
constexpr UINT kOpen = 500;      // has a default image and the prompt "Opens a file"
constexpr UINT kNoImage = 530;  // no image anywhere
constexpr int kImageOnly = 16505, kTextOnly = 16506, kImageAndText = 16507, kButtonText = 16500,
              kUserRadio = 16529, kDefaultRadio = 16530, kList = 16508, kNew = 16509, kEdit = 16510;
// The six colours of the two strips all differ, so a pixel can't be mistaken for another image or
// for the same index in the other strip.
constexpr COLORREF kGlobal[] = {RGB(10, 200, 30), RGB(200, 30, 120), RGB(30, 90, 210)};
constexpr COLORREF kUser[] = {RGB(220, 120, 10), RGB(20, 160, 160), RGB(150, 40, 200)};

// A strip of 16 x 15 images, one colour each.
void FillStrip(CKitToolBarImages& strip, const COLORREF* colours, int count) {
  strip.SetImageSize(CSize(16, 15));
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // The bitmap is made compatible with the screen and not with dc: a new memory DC holds a
  // monochrome bitmap, and one made to match it would lose the colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16 * count, 15);
  ::ReleaseDC(nullptr, screen);
  // The old bitmap is kept so that it can go back before AddImage, which then gets a bitmap no
  // longer selected into a DC.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  for (int i = 0; i < count; ++i) {
    // The right edge is exclusive: image 1 covers x from 16 to 31 and image 2 starts at 32.
    RECT r{16 * i, 0, 16 * i + 16, 15};
    HBRUSH brush = ::CreateSolidBrush(colours[i]);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ASSERT_GE(strip.AddImage(bitmap), 0);
  ::DeleteObject(bitmap);
}

// A user strip: the colours as a 24-bit bitmap file of 16 x 15 images,
// loaded the way the application loads its user images.
void LoadUserStrip(CKitToolBarImages& strip, const std::filesystem::path& file, const COLORREF* colours,
                   int count) {
  // Bitmap rows are padded to a multiple of 4 bytes. Three images give w = 48 and 48 * 3 = 144
  // bytes, which is already a multiple, so the stride is 144.
  const int w = 16 * count, h = 15, stride = (w * 3 + 3) & ~3;
  // The zeroed headers matter: fields not set below stay 0, which for the compression field means
  // plain uncompressed pixels.
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  // The letters "BM" in little-endian order, which mark a bitmap file.
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  // With three images this is 54 header bytes plus 144 * 15 = 2160 pixel bytes, 2214 in all.
  fh.bfSize = fh.bfOffBits + stride * h;
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  // A positive height means that rows are stored bottom-up. It makes no difference here, as all
  // the rows are alike.
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::vector<unsigned char> rows(static_cast<size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colours[x / 16];
      unsigned char* px = &rows[static_cast<size_t>(y) * stride + x * 3];
      // 24-bit pixels are stored in the order blue, green, red.
      px[0] = GetBValue(c);
      px[1] = GetGValue(c);
      px[2] = GetRValue(c);
    }
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  // Closing writes out what is still buffered; the strip would otherwise read an incomplete file.
  out.close();
  strip.SetImageSize(CSize(16, 15));
  // A failed ASSERT leaves this helper and not the calling test, which goes on with the failure
  // recorded.
  ASSERT_TRUE(strip.LoadFromFile(file.string().c_str()));
  ASSERT_EQ(strip.GetCount(), count);
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// SendMessage returns after the click has been handled. If the click opens a nested modal dialog,
// that dialog has already ended when Click returns.
void Click(HWND dialog, int id) { ::SendMessage(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Ends the framework dialog of the window with the answer.
void End(HWND dialog, int answer) {
  // FromHandlePermanent finds the dialog object that runs the window. Ending it through that
  // object lets a script choose the result of DoModal without a button.
  auto* object = static_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
  ASSERT_NE(object, nullptr);
  object->EndDialog(answer);
}
std::string Text(HWND dialog, int id) {
  char text[256] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// Gives each test filled image strips and a frame window to own the dialogs.
class AppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global strip is shared, so it is emptied first; the colours then get the indexes 0 to 2.
    CKitToolBar::GetImages()->Clear();
    FillStrip(*CKitToolBar::GetImages(), kGlobal, 3);
    // The default image of kOpen is global image 2, so its preview should show kGlobal[2].
    CKitToolBar::m_mapDefaultImages.SetAt(kOpen, 2);
    LoadUserStrip(user_, folder_.path() / "user.bmp", kUser, 3);
    frame_ = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
  }
  void TearDown() override {
    CKitToolBar::m_mapDefaultImages.RemoveAll();
    CKitToolBar::GetImages()->Clear();
    // Menu items marked as having no image are kept in the command manager and would otherwise
    // carry over into later tests.
    CKitCommandManager::GetCommandManager()->CleanUp();
    frame_->DestroyWindow();
  }
  // Runs the dialog on the button; `inside` runs in its loop and ends it.
  INT_PTR Run(CKitToolbarButton& button, std::function<void(CButtonAppearanceDlg&, HWND)> inside,
              BOOL menuItem = FALSE, CKitToolBarImages* userImages = nullptr) {
    CButtonAppearanceDlg dialog(&button, userImages, frame_, 0, menuItem);
    // The script has to exist before DoModal, which doesn't return until the dialog ends. It
    // matches by template, so the image editor isn't taken for this dialog.
    nv::test::DialogScript script([&](HWND hwnd) { inside(dialog, hwnd); },
                                  nv::test::DialogMatch::Template(CButtonAppearanceDlg::IDD));
    return dialog.DoModal();
  }
  nv::test::TempDir folder_;
  CKitToolBarImages user_;
  CFrameWnd* frame_ = nullptr;
};

TEST_F(AppearanceTest, OffersWhatTheButtonAllows) {
  // A row holds the button's state and the dialog's arguments first, then the radio expected to be
  // checked in both groups and the expected enabled state of the controls.
  struct Case {
    const char* what;
    UINT id;
    int image;
    BOOL userImage, locked, menuItem, textUnder, showImage, showText, withUserImages;
    int checkedShow, checkedSource;  // the checked radio of each group
    bool imageOnly, imageAndText, userRadio, defaultRadio, list, newButton, editButton, textEdit;
  };
  const Case cases[] = {
      {"default image, user images at hand", kOpen, 2, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, TRUE,
       kImageOnly, kDefaultRadio, true, true, true, true, false, false, false, false},
      {"a user image", kOpen, 1, TRUE, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE,
       kImageAndText, kUserRadio, true, true, true, true, true, true, true, true},
      {"no image anywhere and shown as text", kNoImage, -1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE,
       kTextOnly, kUserRadio, false, false, false, false, false, false, false, true},
      {"a locked button keeps its default image", kOpen, 1, TRUE, TRUE, FALSE, FALSE, TRUE, FALSE, TRUE,
       kImageOnly, kDefaultRadio, true, true, false, false, false, false, false, false},
      {"a menu item always shows text", kOpen, 2, FALSE, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE,
       kImageAndText, kDefaultRadio, false, true, true, true, false, false, false, true},
      {"text below the image", kOpen, 2, FALSE, FALSE, FALSE, TRUE, TRUE, FALSE, TRUE,
       kImageAndText, kDefaultRadio, false, true, true, true, false, false, false, true},
  };
  // The menu item row shows how to read the table: its button has showImage TRUE and showText
  // FALSE, yet the dialog must check image and text and must disable image only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolbarButton button(c.id, c.image, "&Open", c.userImage, c.locked);
    button.m_bTextUnderImage = c.textUnder;
    button.m_bShowImage = c.showImage;
    button.m_bShowText = c.showText;
    Run(
        button,
        [&](CButtonAppearanceDlg&, HWND d) {
          // Going through the whole group also proves that the other radios are not checked.
          for (int id : {kImageOnly, kTextOnly, kImageAndText})
            EXPECT_EQ(Checked(d, id), id == c.checkedShow) << id;
          for (int id : {kUserRadio, kDefaultRadio}) EXPECT_EQ(Checked(d, id), id == c.checkedSource) << id;
          EXPECT_EQ(Enabled(d, kImageOnly), c.imageOnly);
          EXPECT_EQ(Enabled(d, kImageAndText), c.imageAndText);
          EXPECT_EQ(Enabled(d, kUserRadio), c.userRadio);
          EXPECT_EQ(Enabled(d, kDefaultRadio), c.defaultRadio);
          EXPECT_EQ(Enabled(d, kList), c.list);
          EXPECT_EQ(Enabled(d, kNew), c.newButton);
          EXPECT_EQ(Enabled(d, kEdit), c.editButton);
          EXPECT_EQ(Enabled(d, kButtonText), c.textEdit);
          End(d, IDCANCEL);
        },
        c.menuItem, c.withUserImages ? &user_ : nullptr);
  }
}

// The part after the tab is the accelerator. The edit box shows "&Open" without it, and OK puts
// "\tCtrl+O" back behind the new text.
TEST_F(AppearanceTest, TextKeepsItsAcceleratorAndDescriptionComesFromTheFrame) {
  CKitToolbarButton button(kOpen, 2, "&Open\tCtrl+O");
  button.m_bShowText = TRUE;
  EXPECT_EQ(Run(button,
                [](CButtonAppearanceDlg&, HWND d) {
                  EXPECT_EQ(Text(d, kButtonText), "&Open");
                  EXPECT_EQ(Text(d, 16603), "Opens a file");
                  ::SetDlgItemText(d, kButtonText, "O&pen file");
                  Click(d, IDOK);
                }),
            IDOK);
  EXPECT_EQ(std::string(button.m_strText), "O&pen file\tCtrl+O");
}

TEST_F(AppearanceTest, OkRefusesAMissingImageOrText) {
  // A row is a choice that can't be confirmed, with the message that it brings up and the control
  // that gets the focus.
  struct Case {
    const char* what;
    std::function<void(HWND)> choose;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      {"text only with an empty text",
       [](HWND d) {
         Click(d, kTextOnly);
         ::SetDlgItemText(d, kButtonText, "");
       },
       "You should enter a text!", kButtonText},
      {"a user image never picked", [](HWND d) { Click(d, kUserRadio); }, "You should select an image!", kList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolbarButton button(kOpen, 2, "&Open");
    // Answers the message box that the refused OK brings up, which would otherwise wait for a
    // user. It is created anew for each row, so the count below starts from zero.
    nv::test::ScriptedMessageBoxes boxes;
    EXPECT_EQ(Run(
                  button,
                  [&](CButtonAppearanceDlg&, HWND d) {
                    c.choose(d);
                    Click(d, IDOK);
                    // Ending a dialog hides its window at once, so a visible one shows that OK did
                    // not end it.
                    EXPECT_TRUE(::IsWindowVisible(d)) << "the dialog stays";
                    EXPECT_EQ(::GetFocus(), ::GetDlgItem(d, c.focus));
                    End(d, IDCANCEL);
                  },
                  FALSE, &user_),
              IDCANCEL);
    // The exact count comes first, as the next line reads the first box. The button must then
    // still have its old text and image.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    EXPECT_EQ(std::string(button.m_strText), "&Open");
    EXPECT_FALSE(button.m_bUserImage);
    EXPECT_EQ(button.GetImageIndex(), 2);
  }
}

TEST_F(AppearanceTest, OkWritesToTheButtonOrForMenusToTheCommandManager) {
  // A toolbar button takes user image 1 with its text.
  CKitToolbarButton button(kOpen, 2, "&Open");
  EXPECT_EQ(Run(
                button,
                [](CButtonAppearanceDlg& dialog, HWND d) {
                  Click(d, kImageAndText);
                  Click(d, kUserRadio);
                  // Selecting a picture in the list is what turns Edit on and gives OK an image to
                  // accept.
                  dialog.GetImageList().SelectButton(1);
                  EXPECT_TRUE(Enabled(d, kEdit));
                  Click(d, IDOK);
                },
                FALSE, &user_),
            IDOK);
  EXPECT_TRUE(button.m_bUserImage);
  EXPECT_EQ(button.GetImageIndex(), 1);
  EXPECT_TRUE(button.m_bShowImage);
  EXPECT_TRUE(button.m_bShowText);

  // A menu item shown as text only: the command manager hears it, the
  // button's own image flag stays.
  CKitToolbarButton item(kOpen, 2, "&Open");
  // Passing TRUE for the menu item sends the choice to the command manager, under the command id,
  // instead of to the button's flags.
  EXPECT_EQ(Run(
                item,
                [](CButtonAppearanceDlg&, HWND d) {
                  Click(d, kTextOnly);
                  Click(d, IDOK);
                },
                TRUE, &user_),
            IDOK);
  EXPECT_TRUE(CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(kOpen));
  EXPECT_TRUE(item.m_bShowImage);
  EXPECT_FALSE(item.m_bUserImage);
  EXPECT_EQ(item.GetImageIndex(), 2);
}

TEST_F(AppearanceTest, NewImageStaysInTheStripWhenTheDialogIsCancelled) {
  struct Case {
    const char* what;
    int editorAnswer;
    int images;
  };
  const Case cases[] = {{"the editor's OK adds the image", IDOK, 4}, {"its Cancel adds none", IDCANCEL, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own strip, because the new image is added to it directly and would change
    // the count for the next row.
    CKitToolBarImages strip;
    LoadUserStrip(strip, folder_.path() / "new.bmp", kUser, 3);
    CKitToolbarButton button(kOpen, 2, "&Open");
    // The second script serves the image editor, which opens inside the click on New while the
    // first script is still running.
    nv::test::DialogScript editor([&](HWND e) { End(e, c.editorAnswer); },
                                  nv::test::DialogMatch::Template(16133));
    EXPECT_EQ(Run(
                  button,
                  [&](CButtonAppearanceDlg& dialog, HWND d) {
                    // New is enabled only while user images are the source, so this radio has to
                    // be clicked first.
                    Click(d, kUserRadio);
                    Click(d, kNew);
                    CKitToolbarButton* selected = dialog.GetImageList().GetSelectedButton();
                    if (c.editorAnswer == IDOK) {
                      ASSERT_NE(selected, nullptr);
                      // The strip held the indexes 0 to 2, so the added image is number 3 and has
                      // become the selection.
                      EXPECT_EQ(selected->GetImageIndex(), 3);
                    }
                    End(d, IDCANCEL);
                  },
                  FALSE, &strip),
              IDCANCEL);
    EXPECT_EQ(editor.Runs(), 1);
    // The appearance dialog itself was cancelled in both rows, so the count depends on the
    // editor's answer alone.
    EXPECT_EQ(strip.GetCount(), c.images);
    if (c.images == 4) {
      // x = 16 * 3 + 5 = 53 lies inside the fourth image. The script painted nothing, so the pixel
      // shows what a new image starts with: the button face colour.
      EXPECT_EQ(strip.GetPixel(16 * 3 + 5, 5), globalData.clrBtnFace);
    }
    EXPECT_FALSE(button.m_bUserImage);
    EXPECT_EQ(button.GetImageIndex(), 2);
  }
}

TEST_F(AppearanceTest, EditHandsTheSelectedImageToTheEditorAndTakesItBack) {
  // The button already uses user image 1, so that image is selected from the start and Edit is
  // enabled.
  CKitToolbarButton button(kOpen, 1, "&Open", TRUE);
  COLORREF seen = CLR_INVALID;
  nv::test::DialogScript editor(
      [&](HWND e) {
        auto* dialog = static_cast<CKitImageEditDlg*>(CWnd::FromHandlePermanent(e));
        ASSERT_NE(dialog, nullptr);
        // The pixel is read before the clear command is sent, so it shows the image as the editor
        // received it.
        seen = nv::test::WindowPixel(e, dialog->GetPreviewImageRect().left + 4, dialog->GetPreviewImageRect().top + 4);
        ::SendMessage(e, WM_COMMAND, 16909, 0);  // clear
        End(e, IDOK);
      },
      nv::test::DialogMatch::Template(16133));
  Run(
      button,
      [](CButtonAppearanceDlg&, HWND d) {
        Click(d, kEdit);
        End(d, IDCANCEL);
      },
      FALSE, &user_);
  EXPECT_EQ(editor.Runs(), 1);
  EXPECT_EQ(seen, kUser[1]);
  // The count is unchanged because the edited image replaces the old one in its place, although
  // the appearance dialog was cancelled.
  EXPECT_EQ(user_.GetCount(), 3);
  // x = 16 + 5 = 21 lies in image 1, which was cleared. The next line checks that its neighbour,
  // image 0, kept its colour.
  EXPECT_EQ(user_.GetPixel(16 + 5, 5), globalData.clrBtnFace);
  EXPECT_EQ(user_.GetPixel(5, 5), kUser[0]);
}

// An open sheet that paints every image it is asked to edit.
class PaintingSheet : public CKitToolbarCustomize {
 public:
  explicit PaintingSheet(CFrameWnd* frame) : CKitToolbarCustomize(frame, FALSE, 0x1F) {}
  // Keeps the arguments for the test and fills the bitmap with a colour that the user strip
  // doesn't have, so the result can be traced back to this call.
  BOOL EditButtonImage(CWnd* pParent, CBitmap& bitmap, int nBitsPerPixel) override {
    parent = pParent;
    depth = nBitsPerPixel;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 16, 15, kGlobal[0]);
    // The bitmap is taken out of the DC before returning, since a bitmap can be selected into just
    // one DC at a time and the caller goes on to use it.
    dc.SelectObject(old);
    return TRUE;
  }
  CWnd* parent = nullptr;
  int depth = 0;
};

TEST_F(AppearanceTest, AnOpenSheetEditsTheNewImage) {
  auto* sheet = new PaintingSheet(frame_);  // deletes itself with its window
  ASSERT_TRUE(sheet->Create());
  // This script is expected not to run. If the dialog's own editor did open, it would be cancelled
  // here and counted instead of holding up the test.
  nv::test::DialogScript editor([](HWND e) { End(e, IDCANCEL); }, nv::test::DialogMatch::Template(16133));
  CKitToolbarButton button(kOpen, 2, "&Open");
  CWnd* appearance = nullptr;
  Run(
      button,
      [&](CButtonAppearanceDlg& dialog, HWND d) {
        appearance = &dialog;
        Click(d, kUserRadio);
        Click(d, kNew);
        End(d, IDCANCEL);
      },
      FALSE, &user_);
  EXPECT_EQ(editor.Runs(), 0) << "the sheet edits instead of the dialog's own editor";
  // The dialog no longer exists at this point; the two pointers are compared but not followed.
  EXPECT_EQ(sheet->parent, appearance);
  EXPECT_EQ(sheet->depth, user_.GetBitsPerPixel());
  // An ASSERT, because the next line reads a pixel of the fourth image.
  ASSERT_EQ(user_.GetCount(), 4);
  EXPECT_EQ(user_.GetPixel(16 * 3 + 5, 5), kGlobal[0]);
  // Destroying the window also deletes the sheet, so the pointer must not be used after this. The
  // values it recorded are therefore checked above.
  sheet->DestroyWindow();
  nv::test::RunUntilIdle();
}

TEST_F(AppearanceTest, PreviewDrawsTheDefaultImageWhileAnImageIsShown) {
  CKitToolbarButton button(kOpen, 2, "&Open");
  Run(button, [](CButtonAppearanceDlg& dialog, HWND d) {
    const CRect rect = dialog.GetDefaultImageRect();
    EXPECT_EQ(rect.Size(), CSize(16, 15));
    // Forces the painting to happen now, so that the pixel read next belongs to the current state.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    EXPECT_EQ(nv::test::WindowPixel(d, rect.left + 4, rect.top + 4), kGlobal[2]);
    Click(d, kTextOnly);
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // With text only chosen, the same spot must no longer show the default image.
    EXPECT_NE(nv::test::WindowPixel(d, rect.left + 4, rect.top + 4), kGlobal[2]);
    End(d, IDCANCEL);
  });
}

// Records how it is asked to draw itself.
class DrawnButton : public CKitToolbarButton {
 public:
  // The last argument locks the button. Its flags are set to text without image, the reverse of
  // what the preview should use, so a preview that left them alone would be noticed.
  DrawnButton() : CKitToolbarButton(kOpen, 1, "&Open", FALSE, TRUE) {
    m_bShowText = TRUE;
    m_bShowImage = FALSE;
  }
  void OnDraw(CDC*, const CRect& rect, CKitToolBarImages*, BOOL bHorz, BOOL bCustomizeMode, BOOL bHighlight,
              BOOL bDrawBorder, BOOL bGrayDisabledButtons) override {
    // The flags are read at the moment of drawing, which catches values that the dialog sets for
    // the draw and puts back afterwards.
    draws.push_back({rect, m_bShowText != FALSE, m_bShowImage != FALSE,
                     bHorz && !bCustomizeMode && !bHighlight && !bDrawBorder && !bGrayDisabledButtons});
  }
  struct Draw {
    // The plain flag is true for a horizontal draw with customize mode, highlight, border and
    // greying all off.
    CRect rect;
    bool text, image, plain;
  };
  std::vector<Draw> draws;
};

TEST_F(AppearanceTest, ALockedButtonDrawsItsOwnPreview) {
  DrawnButton button;
  CRect preview;
  Run(button, [&](CButtonAppearanceDlg& dialog, HWND d) {
    preview = dialog.GetDefaultImageRect();
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    End(d, IDCANCEL);
  });
  // An ASSERT, because calling back() on an empty vector is undefined. The last draw is the one
  // compared, as the dialog may paint more than once.
  ASSERT_FALSE(button.draws.empty());
  EXPECT_EQ(button.draws.back().rect, preview);
  EXPECT_FALSE(button.draws.back().text) << "drawn without its text";
  EXPECT_TRUE(button.draws.back().image) << "and with its image";
  EXPECT_TRUE(button.draws.back().plain);
  EXPECT_TRUE(button.m_bShowText) << "the flags come back";
  EXPECT_FALSE(button.m_bShowImage);
}

TEST_F(AppearanceTest, ToolbarsOpenItFromCustomizeMode) {
  KitInstallCustomize();
  CKitToolbarButton button(kOpen, 2, "&Open");
  // The dialog is opened by EditButton and not by Run, so the script is set up here, before the
  // call that blocks in the modal loop.
  nv::test::DialogScript script(
      [](HWND d) {
        Click(d, kImageAndText);
        Click(d, IDOK);
      },
      nv::test::DialogMatch::Template(CButtonAppearanceDlg::IDD));
  // The link reports TRUE after OK, and the button's text flag shows that the choice made in the
  // dialog reached it.
  EXPECT_TRUE(CKitButtonAppearanceLink::Get()->EditButton(&button, &user_, frame_, FALSE));
  EXPECT_TRUE(button.m_bShowText);
}

}  // namespace
