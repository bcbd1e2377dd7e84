// The colour bar and the colour menu button: grid sizes worked out from the
// counts, cells laid out inside the client without overlap, the fit of a
// control to its rectangle (also when the size does not follow the cell),
// the current-colour cell, choosing from a standalone bar, through a popup
// and through the other-colours dialogs, the document colours asked of the
// frame, tear-off, tooltips, command state and the archive forms with a
// table of damaged ones.
#include <gtest/gtest.h>
#include <win/dialogscript.h>
#include <win/shelltest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kitcolorbar.h"
#include "kitcolordialog.h"
#include "kitcolormenubutton.h"
#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbarkit.h"

namespace {

// The command id shared by the bars, the menu buttons and the frame, which is what ties them
// together: a colour chosen in one place reaches the others because they carry this same id. The
// last test uses kCmdColor + 1 as a command that no toolbar button has.
constexpr UINT kCmdColor = 320;

// A frame that records the commands it gets, answers the document colours
// request from a list, and can disable the colour command.
class RecordingFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  std::vector<UINT> docRequests;
  std::vector<COLORREF> docColors;
  bool disableColor = false;

  // Answers the update request for the colour command itself and returns TRUE, so the base class
  // is not asked and cannot settle the state by looking for a handler. A null pExtra or any other
  // code goes on to the base class.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID == kCmdColor && static_cast<UINT>(nCode) == CN_UPDATE_COMMAND_UI && pExtra) {
      static_cast<CCmdUI*>(pExtra)->Enable(!disableColor);
      return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }

 protected:
  // Commands stop here and are not routed further, so a test sees exactly the ids that arrived,
  // whether they were sent or posted. LOWORD drops the notification code held in the upper half of
  // wParam.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      commands.push_back(LOWORD(wParam));
      return 0;
    }
    // The message number comes from a call at run time, so it is compared with an if and cannot be
    // a case label. wParam carries the command id, and lParam points to the asker's own list,
    // which is filled in place. An empty docColors leaves that list as it came.
    if (message == CKitColorMenuButton::GetDocumentColorsMessage()) {
      docRequests.push_back(static_cast<UINT>(wParam));
      auto* list = reinterpret_cast<CList<COLORREF, COLORREF>*>(lParam);
      for (COLORREF c : docColors) list->AddTail(c);
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// Keeps the bar's order, so with an automatic entry enabled element 0 is that entry. The pointers
// are borrowed: they must not be used once the bar is gone, which for a popup is right after a
// choice.
std::vector<CColorButton*> Cells(CKitColorBar& bar) {
  std::vector<CColorButton*> cells;
  for (int i = 0; i < bar.GetCount(); ++i)
    if (auto* cell = DYNAMIC_DOWNCAST(CColorButton, bar.GetButton(i))) cells.push_back(cell);
  return cells;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. That is why
// CellOf, which has to compare with a given colour, runs its own loop.
CColorButton* FindCell(CKitColorBar& bar, bool (*pred)(const CColorButton*)) {
  for (CColorButton* cell : Cells(bar))
    if (pred(cell)) return cell;
  return nullptr;
}
CColorButton* OtherButton(CKitColorBar& bar) {
  return FindCell(bar, [](const CColorButton* c) -> bool { return c->m_bIsOther; });
}
CColorButton* CurrentCell(CKitColorBar& bar) {
  return FindCell(bar, [](const CColorButton* c) -> bool { return c->m_bIsCurrentColor; });
}
// Finds the palette cell of a colour. The current-colour cell and the document cells are left out
// because they can show the same colour as a palette cell and would make the answer ambiguous.
// Click reads through the pointer at once, so a colour passed on to it has to be in the grid.
CColorButton* CellOf(CKitColorBar& bar, COLORREF color) {
  for (CColorButton* cell : Cells(bar))
    if (cell->IsColorCell() && !cell->m_bIsCurrentColor && !cell->m_bIsDocument && cell->m_Color == color) return cell;
  return nullptr;
}

// Every shown cell lies inside the client and no two overlap.
void ExpectInsideAndApart(CKitColorBar& bar) {
  CRect client;
  bar.GetClientRect(client);
  std::vector<CRect> shown;
  for (CColorButton* cell : Cells(bar)) {
    const CRect r = cell->Rect();
    // An empty rectangle is how the layout hides a cell, so such a cell takes no part in either
    // check.
    if (r.IsRectEmpty()) continue;
    EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Each cell is compared with the ones before it and added afterwards, so every pair is tested
    // once and no cell meets itself. Right and bottom edges are exclusive: cells that merely share
    // an edge have an empty intersection and pass.
    for (const CRect& other : shown) {
      CRect meet;
      EXPECT_FALSE(meet.IntersectRect(r, other)) << "cells overlap at " << r.left << "," << r.top;
    }
    shown.push_back(r);
  }
}

void Click(CKitColorBar& bar, CKitToolbarButton* cell) {
  // The centre is read before anything is sent, because the choice made by the messages may
  // destroy the cell along with its popup. The cell must already be laid out: a hidden one has an
  // empty rectangle and the click would land elsewhere. SendMessage returns after the handling is
  // done, but a command that was posted still needs RunUntilIdle.
  const CPoint p = cell->Rect().CenterPoint();
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

std::vector<BYTE> Bytes(CMemFile& file) {
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Storing leaves the position at the end of the file, so without this seek the read would return
  // nothing.
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

std::vector<BYTE> Store(CObject& object) {
  CMemFile file;
  {
    // The archive buffers its output, and Close pushes the rest into the file. The inner block
    // also ends the archive's life before Bytes moves the file position.
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
  }
  return Bytes(file);
}

// Loads the object; the archive exception's cause, or -1 when none was thrown.
int Load(const std::vector<BYTE>& bytes, CObject& object) {
  // CMemFile takes a non-const buffer, hence the cast; loading only reads from it. The vector has
  // to outlive the file, which works on the caller's bytes and not on a copy.
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  int cause = -1;
  try {
    object.Serialize(ar);
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    // Framework exceptions are thrown as pointers and the catcher has to release them with Delete.
    // The cause is copied first, since the object is gone afterwards. Causes start at 0, so -1
    // cannot be mistaken for one.
    e->Delete();
  }
  // Abort closes the archive without throwing, which makes it usable after a failed load as well
  // as after a good one.
  ar.Abort();
  return cause;
}

// Archive bytes written by hand: 4-byte little-endian numbers and short
// strings with a one-byte length.
struct Writer {
  std::vector<BYTE> bytes;
  Writer& U32(DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  Writer& Str(const char* s) {
    bytes.push_back(static_cast<BYTE>(std::strlen(s)));
    bytes.insert(bytes.end(), s, s + std::strlen(s));
    return *this;
  }
};

class ColorBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    // The colours remembered for each command are shared by the whole process, so a choice made in
    // an earlier test would otherwise become the starting colour of buttons here. The maps are
    // cleared again in TearDown.
    CKitColorMenuButton::ResetColorMaps();
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_ = new RecordingFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Colours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // Customize mode is static and one of the tests leaves it on, so it is switched off here for
    // the next one. The frame is not deleted by hand, because a CFrameWnd deletes itself once its
    // window is destroyed.
    CKitToolBar::SetCustomizeMode(FALSE);
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    CKitColorMenuButton::ResetColorMaps();
    NvClockSetManual(FALSE);
  }
  // A standalone bar of the 20 default colours in toolbar mode, 5 columns,
  // cells of 12 x 12.
  void MakeBar(CKitColorBar& bar, UINT id = kCmdColor) {
    ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, id, nullptr, 5));
    bar.SetCommandID(id);
    bar.m_sizeCell = CSize(12, 12);
    bar.m_nTextRowHeight = 18;
    bar.MoveWindow(0, 0, 200, 200);
    bar.Rebuild();
    bar.PositionButtons();
  }

  // These scopes are members so that they are in force before SetUp creates a window and end after
  // TearDown has destroyed it. Sizes and colours therefore stay the same through the whole life of
  // the windows.
  kit::SchemeScope scheme_{kit::Scheme::ClassicGrey};
  kit::MenuImageSizeScope menuImages_{CSize(16, 16)};
  RecordingFrame* frame_ = nullptr;
};

// ---------------------------------------------------------------- sizes

TEST(ColorBarGrid, ColumnsAndRowsFromTheCountsAndThePlace) {
  // The rows are the count divided by the columns, rounded up: 20 in 8 columns gives 3, and 20 in
  // 3 gives 7. With no count given the columns are the whole root plus one, so 16 gives 5 and not
  // 4. With 2 docked rows the division runs the other way and 20 colours need 10 columns. No
  // colours still give 1 column, but 0 rows.
  struct Case {
    const char* what;
    int colors, columns, rowsDockHorz, columnsDockVert;
    BOOL toolbarMode, floating, vertical;
    int wantColumns, wantRows;
  } cases[] = {
      {"20 computed: root 4 + 1", 20, 0, 0, 0, FALSE, FALSE, FALSE, 5, 4},
      {"16 computed: root 4 + 1", 16, 0, 0, 0, FALSE, FALSE, FALSE, 5, 4},
      {"given columns", 20, 8, 0, 0, FALSE, FALSE, FALSE, 8, 3},
      {"docked horizontally with 2 rows", 20, 0, 2, 0, TRUE, FALSE, FALSE, 10, 2},
      {"docked vertically: the docked columns", 20, 0, 2, 3, TRUE, FALSE, TRUE, 3, 7},
      {"docked vertically without them: the columns", 20, 4, 2, 0, TRUE, FALSE, TRUE, 4, 5},
      {"floating ignores the docked counts", 20, 0, 2, 3, TRUE, TRUE, FALSE, 5, 4},
      {"a popup ignores the docked counts", 20, 0, 2, 3, FALSE, FALSE, FALSE, 5, 4},
      {"no colours", 0, 0, 0, 0, FALSE, FALSE, FALSE, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitColorBar bar;
    bar.m_colors.SetSize(c.colors);
    bar.m_nColumns = c.columns;
    bar.m_nRowsDockHorz = c.rowsDockHorz;
    bar.m_nColumnsDockVert = c.columnsDockVert;
    bar.m_bToolbarMode = c.toolbarMode;
    bar.m_bFloating = c.floating;
    int columns = 0, rows = 0;
    bar.GetColumnsAndRows(c.vertical, columns, rows);
    EXPECT_EQ(columns, c.wantColumns);
    EXPECT_EQ(rows, c.wantRows);
  }
}

TEST(ColorBarGrid, SizeAddsTheTextRowsAndTheDocumentSection) {
  // The plain grid is 40 + 6 = 46 high. The other button brings an extra margin of 3 when it
  // stands alone, giving 64, but not beside an automatic entry, where the sum is 76. Seven
  // document colours in 5 columns need 2 rows, and their section adds 42, for 88 in all.
  struct Case {
    const char* what;
    const char *automatic, *other, *doc;
    int docColors;
    int wantHeight;  // 4 rows of 10, margins 2 x 3, text rows of 15
  } cases[] = {
      {"grid only", "", "", "", 0, 40 + 6},
      {"automatic entry", "Auto", "", "", 0, 40 + 15 + 6},
      {"other button alone adds a margin", "", "Other", "", 0, 40 + 3 + 15 + 6},
      {"both", "Auto", "Other", "", 0, 40 + 15 + 15 + 6},
      {"document colours: 7 in 2 rows", "", "", "Doc", 7, 40 + (2 * 10 + 15 + 3 + 4) + 6},
      {"a caption without colours adds nothing", "", "", "Doc", 0, 40 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitColorBar bar;
    bar.m_colors.SetSize(20);
    bar.m_nColumns = 5;
    bar.m_sizeCell = CSize(10, 10);
    bar.m_nTextRowHeight = 15;
    // m_nHorzMargin counts towards the height and m_nVertMargin towards the width. With 3 and 2
    // the grid grows by 6 vertically and by 4 horizontally, so the width is 54 in each case.
    // Different values are used so that a mix-up of the two would show.
    bar.m_nHorzMargin = 3;
    bar.m_nVertMargin = 2;
    bar.m_bShowDocColorsWhenDocked = TRUE;
    bar.m_strAutomaticLabel = c.automatic;
    bar.m_strOtherLabel = c.other;
    bar.m_strDocColorsLabel = c.doc;
    for (int i = 0; i < c.docColors; ++i) bar.m_lstDocColors.AddTail(RGB(i, 0, 0));
    EXPECT_EQ(bar.CalcSize(FALSE), CSize(5 * 10 + 2 * 2, c.wantHeight));
  }
}

TEST(ColorBarGrid, DefaultColoursAndThePaletteOnlyOnEightBitDisplays) {
  CArray<COLORREF, COLORREF> colors;
  // A null palette asks for the default table. The count is asserted before the entries are read,
  // so a shorter table ends the test here and is not indexed past its end.
  ASSERT_EQ(CKitColorBar::InitColors(nullptr, colors), 20);
  EXPECT_EQ(colors[0], RGB(0, 0, 0));
  EXPECT_EQ(colors[13], RGB(255, 0, 0));
  EXPECT_EQ(colors[19], RGB(255, 255, 255));
  CPalette palette;
  {
    // This scope closes before the eight-bit one opens, so the two schemes do not nest. The
    // refusal must also leave the palette without a handle, because the same object is filled
    // further down.
    kit::SchemeScope truecolour(kit::Scheme::ClassicGrey);
    EXPECT_FALSE(CKitColorBar::BuildPalette(colors, palette));
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
  }
  kit::SchemeScope eight(kit::Scheme::EightBit);
  ASSERT_TRUE(CKitColorBar::BuildPalette(colors, palette));
  EXPECT_EQ(palette.GetEntryCount(), 20);
  CArray<COLORREF, COLORREF> none;
  // The palette still holds the 20 entries from before, so the FALSE here is about the empty
  // colour list and not about an empty palette.
  EXPECT_FALSE(CKitColorBar::BuildPalette(none, palette));
}

// ---------------------------------------------------------------- layout

TEST_F(ColorBarTest, ControlSearchesColumnsAndFitsItsRectangle) {
  // No column count is passed, so the control searches for one that suits the shape. A rectangle
  // of 100 x 80 matches 5 columns by 4 rows exactly, 200 x 40 takes 11 by 2, and 40 x 200 takes 2
  // by 10.
  struct Case {
    CRect rect;
    int wantColumns;
  } cases[] = {
      {CRect(10, 10, 110, 90), 5},
      {CRect(0, 0, 200, 40), 11},
      {CRect(0, 0, 40, 200), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantColumns);
    CKitColorBar bar;
    ASSERT_TRUE(bar.CreateControl(frame_, c.rect, 900));
    EXPECT_EQ(bar.m_nColumns, c.wantColumns);
    EXPECT_EQ(bar.GetCommandID(), 900u);
    EXPECT_EQ(bar.GetOwner(), frame_);
    EXPECT_FALSE(bar.GetBarStyle() & (CBRS_GRIPPER | CBRS_BORDER_ANY));
    EXPECT_EQ(bar.m_sizeCell.cx, bar.m_sizeCell.cy) << "square cells";
    EXPECT_GE(bar.m_sizeCell.cx, 1);
    CRect client;
    bar.GetClientRect(client);
    const CSize size = bar.CalcSize(TRUE);
    EXPECT_LE(size.cx, client.Width());
    EXPECT_LE(size.cy, client.Height());
    // The space left over by square cells is halved to centre the grid. The division drops the
    // remainder, so an odd pixel goes to the right or the bottom: 5 spare pixels give an offset of
    // 2.
    EXPECT_EQ(bar.m_ptOffset, CPoint((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2));
    EXPECT_EQ(static_cast<int>(Cells(bar).size()), 20);
    ExpectInsideAndApart(bar);
  }
}

TEST_F(ColorBarTest, FittingStopsWhenTheSizeDoesNotFollowTheCellsAndKeepsCellsPositive) {
  CKitColorBar bar;
  ASSERT_TRUE(bar.CreateControl(frame_, CRect(0, 0, 120, 90), 900, 5));
  // Without colours the height is the margins alone: no cell height reaches
  // the rectangle's.
  bar.m_colors.RemoveAll();
  bar.Rebuild();
  // That this call returns is the main point. With no rows the height stays the same however large
  // the cells become, so a search that waited for the height to match would never end.
  bar.FitToClientRect(TRUE, TRUE);
  EXPECT_GE(bar.m_sizeCell.cx, 1);
  EXPECT_GE(bar.m_sizeCell.cy, 1);

  // A rectangle smaller than the margins: the cells stop at one pixel.
  CKitColorBar tiny;
  ASSERT_TRUE(tiny.CreateControl(frame_, CRect(0, 0, 3, 3), 901, 5));
  EXPECT_EQ(tiny.m_sizeCell, CSize(1, 1));
}

TEST_F(ColorBarTest, TheCurrentCellShowsAColourOutsideTheGrid) {
  CKitColorBar bar;
  MakeBar(bar);
  bar.EnableAutomaticButton("Automatic", RGB(0, 0, 0));
  bar.EnableOtherButton("More Colors...");
  bar.PositionButtons();
  CRect area;
  bar.GetClientRect(area);
  area.DeflateRect(bar.m_nVertMargin, bar.m_nHorzMargin);
  // Half a margin on both sides makes one whole margin, which is taken off once. The value is the
  // reference for the other button when it has the row to itself.
  const int fullWidth = area.Width() - bar.m_nVertMargin;  // inset by half a margin on each side

  ASSERT_NE(OtherButton(bar), nullptr);
  EXPECT_TRUE(CurrentCell(bar)->Rect().IsRectEmpty()) << "the automatic selection shows no current cell";
  EXPECT_EQ(OtherButton(bar)->Rect().Width(), fullWidth);
  EXPECT_TRUE(Cells(bar)[0]->m_bSelected) << "the automatic entry";

  // This colour is not in the grid, so no palette cell can show it as selected. The current cell
  // then appears at the end of the other button's row, and the button gives up one cell's width
  // for it.
  bar.SetColor(RGB(1, 2, 3));
  CColorButton* current = CurrentCell(bar);
  EXPECT_FALSE(current->Rect().IsRectEmpty());
  EXPECT_EQ(current->m_Color, RGB(1, 2, 3));
  EXPECT_TRUE(current->m_bSelected);
  EXPECT_EQ(OtherButton(bar)->Rect().Width(), fullWidth - bar.m_sizeCell.cx) << "narrowed by one cell";
  EXPECT_EQ(current->Rect().left, OtherButton(bar)->Rect().right + bar.m_nVertMargin / 2);
  EXPECT_FALSE(Cells(bar)[0]->m_bSelected);
  ExpectInsideAndApart(bar);

  // Red is in the palette, so its own cell shows the selection. The current cell hides again, the
  // other button gets its full width back, and the highlight moves to the red cell.
  bar.SetColor(RGB(255, 0, 0));
  EXPECT_TRUE(CurrentCell(bar)->Rect().IsRectEmpty());
  EXPECT_EQ(OtherButton(bar)->Rect().Width(), fullWidth);
  EXPECT_TRUE(CellOf(bar, RGB(255, 0, 0))->m_bSelected);
  EXPECT_EQ(bar.GetButton(bar.m_iHotButton), CellOf(bar, RGB(255, 0, 0)));

  // The value -1 is not a colour but stands for the automatic choice. It selects the first entry,
  // although black, the automatic colour, also has a palette cell.
  bar.SetColor((COLORREF)-1);
  EXPECT_TRUE(Cells(bar)[0]->m_bSelected);
  EXPECT_TRUE(CurrentCell(bar)->Rect().IsRectEmpty());
}

TEST_F(ColorBarTest, DocumentColoursEqualToTheSelectionAreAllSelected) {
  CArray<COLORREF, COLORREF> colors;
  CKitColorBar::InitColors(nullptr, colors);
  CList<COLORREF, COLORREF> doc;
  doc.AddTail(RGB(9, 9, 9));
  doc.AddTail(RGB(7, 7, 7));
  doc.AddTail(RGB(9, 9, 9));
  CKitColorBar bar(colors, RGB(9, 9, 9), nullptr, "Other", "Document", doc, 5, -1, -1, RGB(0, 0, 0), kCmdColor);
  ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE, 1));
  bar.MoveWindow(0, 0, 200, 200);
  bar.PositionButtons();
  // The caption is flagged as a document cell too, so labels have to be left out of the count. Two
  // of the three entries equal the selection; a search that stopped at the first match would give
  // 1. As the document section already shows the colour, the current cell stays hidden.
  int selectedDoc = 0;
  for (CColorButton* cell : Cells(bar))
    if (cell->m_bIsDocument && !cell->m_bIsLabel && cell->m_bSelected) ++selectedDoc;
  EXPECT_EQ(selectedDoc, 2);
  EXPECT_TRUE(CurrentCell(bar)->Rect().IsRectEmpty());
  ExpectInsideAndApart(bar);
}

// ---------------------------------------------------------------- choosing

TEST_F(ColorBarTest, AStandaloneChoiceReachesTheOwnerAndTheCommandsButtons) {
  CKitColorBar bar;
  MakeBar(bar);
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 301));
  toolbar.InsertButton(new CKitColorMenuButton(kCmdColor, "Fill"));
  auto* button = static_cast<CKitColorMenuButton*>(toolbar.GetButton(0));
  EXPECT_EQ(button->GetColor(), (COLORREF)-1) << "a command never chosen starts automatic";

  // No idle loop runs between this click and the checks, so they pass only if a standalone bar
  // sends its command directly. The popup posts it instead, and its tests have to call
  // RunUntilIdle first.
  Click(bar, CellOf(bar, RGB(0, 0, 255)));
  EXPECT_EQ(bar.GetColor(), RGB(0, 0, 255));
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kCmdColor}) << "sent at once";
  EXPECT_EQ(button->GetColor(), RGB(0, 0, 255));
  EXPECT_EQ(CKitColorMenuButton::GetColorByCmdID(kCmdColor), RGB(0, 0, 255));

  // Enter chooses the highlighted cell; the status line hears the idle text first.
  bar.m_iHotButton = bar.ButtonToIndex(CellOf(bar, RGB(0, 255, 0)));
  EXPECT_TRUE(bar.OnKey(VK_RETURN));
  EXPECT_EQ(bar.GetColor(), RGB(0, 255, 0));
  EXPECT_EQ(frame_->commands.size(), 2u);

  // A new button of the command starts with the remembered colour.
  CKitColorMenuButton later(kCmdColor, "Fill");
  EXPECT_EQ(later.GetColor(), RGB(0, 255, 0));
  toolbar.DestroyWindow();
}

TEST_F(ColorBarTest, OtherColoursGoThroughEitherDialog) {
  CKitColorBar bar;
  MakeBar(bar);
  bar.EnableOtherButton("Other", TRUE);  // the framework's dialog
  bar.PositionButtons();
  ASSERT_FALSE(bar.m_bStdColorDlg);
  COLORREF shown = 0;
  {
    // The click does not return until the modal dialog closes, so the script that answers it must
    // be in place beforehand. It notes the starting colour in a variable outside, as the dialog is
    // gone by the time of the checks. FromHandlePermanent yields the real dialog object, which the
    // downcast needs.
    nv::test::DialogScript script(
        [&](HWND hwnd) {
          auto* dlg = DYNAMIC_DOWNCAST(CKitColorDialog, CWnd::FromHandlePermanent(hwnd));
          ASSERT_NE(dlg, nullptr);
          shown = dlg->m_colorCurrentDlg;
          dlg->SetNewColor(RGB(10, 20, 30));
          dlg->EndDialog(IDOK);
        },
        nv::test::DialogMatch::Template(IDD_KITCOLOR_DIALOG));
    Click(bar, OtherButton(bar));
    EXPECT_EQ(script.Runs(), 1);
  }
  EXPECT_EQ(shown, (COLORREF)-1) << "no selection and no automatic colour";
  EXPECT_EQ(bar.GetColor(), RGB(10, 20, 30));
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kCmdColor});
  // The flag is up while a command is being handled; if it stayed set after the dialog, it would
  // outlast the choice.
  EXPECT_FALSE(bar.m_bInCommand);

  // Cancelled: nothing changes and no command goes out.
  {
    nv::test::DialogScript script([](HWND hwnd) { static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd))->EndDialog(IDCANCEL); },
                                  nv::test::DialogMatch::Template(IDD_KITCOLOR_DIALOG));
    Click(bar, OtherButton(bar));
  }
  EXPECT_EQ(bar.GetColor(), RGB(10, 20, 30));
  EXPECT_EQ(frame_->commands.size(), 1u);

  // The standard dialog starts from the selection.
  bar.EnableOtherButton("Other", FALSE);
  bar.PositionButtons();
  nv::test::CommonDialogAnswer pick;
  pick.ok = true;
  pick.color = RGB(200, 100, 50);
  // One answer is queued for one dialog, and each request is recorded with what the bar passed in.
  // The starting colour must be 10, 20, 30, the choice from the first dialog that the cancelled
  // one left alone. The flags are masked, so further ones are allowed.
  nv::test::ScriptedCommonDialogs common({pick});
  Click(bar, OtherButton(bar));
  ASSERT_EQ(common.Requests().size(), 1u);
  EXPECT_EQ(common.Requests()[0].color, RGB(10, 20, 30));
  EXPECT_EQ(common.Requests()[0].flags & (CC_FULLOPEN | CC_ANYCOLOR), DWORD{CC_FULLOPEN | CC_ANYCOLOR});
  EXPECT_EQ(bar.GetColor(), RGB(200, 100, 50));
}

TEST_F(ColorBarTest, CaptionsChooseNothingAndCustomizingIgnoresTheMouse) {
  CArray<COLORREF, COLORREF> colors;
  CKitColorBar::InitColors(nullptr, colors);
  CList<COLORREF, COLORREF> doc;
  doc.AddTail(RGB(9, 9, 9));
  CKitColorBar bar(colors, RGB(255, 0, 0), nullptr, nullptr, "Document", doc, 5, -1, -1, 0, kCmdColor);
  // Toolbar mode is set by hand because this constructor is given no such argument, and the test
  // needs choices handled as in a standalone bar.
  bar.m_bToolbarMode = TRUE;
  ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE, 1));
  bar.SetOwner(frame_);
  bar.MoveWindow(0, 0, 200, 200);
  bar.PositionButtons();
  CColorButton* caption = FindCell(bar, [](const CColorButton* c) -> bool { return c->m_bIsLabel; });
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(bar.InterceptButtonCommand(caption));
  EXPECT_TRUE(frame_->commands.empty());

  CKitToolBar::SetCustomizeMode(TRUE);
  Click(bar, CellOf(bar, RGB(0, 0, 255)));
  EXPECT_EQ(bar.GetColor(), RGB(255, 0, 0));
  // The exemption belongs to this one bar, while customize mode itself is static. The same click
  // is repeated so that this flag is the only difference between the two results.
  bar.m_bEnabledInCustomizeMode = TRUE;
  Click(bar, CellOf(bar, RGB(0, 0, 255)));
  EXPECT_EQ(bar.GetColor(), RGB(0, 0, 255)) << "the image editor's palette works while customizing";
}

// ---------------------------------------------------------------- the popup

class ColorPopupTest : public ColorBarTest {
 protected:
  // The base fixture goes first because the toolbar needs the frame as its parent. The button
  // belongs to the toolbar after InsertButton, and button_ is a borrowed pointer. Its rectangle is
  // set by hand, so it does not depend on the toolbar's layout.
  void SetUp() override {
    ColorBarTest::SetUp();
    ASSERT_TRUE(toolbar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    toolbar_.SetWindowPos(nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    auto* button = new CKitColorMenuButton(kCmdColor, "Fill");
    button->EnableAutomaticButton("Automatic", RGB(0, 0, 0));
    button->EnableOtherButton("More...");
    toolbar_.InsertButton(button);
    button_ = button;
    button_->SetRect(CRect(0, 0, 40, 22));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    toolbar_.DestroyWindow();
    ColorBarTest::TearDown();
  }
  // Returns null when the button refuses to open, as in customize mode, or when the menu is of
  // another class. The idle run lets the popup finish its creation and layout. The pointer holds
  // until a choice is made or the button gets OnCancelMode.
  CColorPopup* Open() {
    if (!button_->OpenPopupMenu(&toolbar_)) return nullptr;
    nv::test::RunUntilIdle();
    return DYNAMIC_DOWNCAST(CColorPopup, button_->GetPopupMenu());
  }

  CKitToolBar toolbar_;
  CKitColorMenuButton* button_ = nullptr;
};

TEST_F(ColorPopupTest, AChoicePostsTheCommandAndReachesEveryButtonAndBarOfIt) {
  CKitToolBar second;
  ASSERT_TRUE(second.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 302));
  second.InsertButton(new CKitColorMenuButton(kCmdColor, "Fill too"));
  auto* twin = static_cast<CKitColorMenuButton*>(second.GetButton(0));
  // Stands in for a torn-off bar: a standalone one with the same command. With the twin button and
  // the remembered colour there are three places besides the clicked button that have to follow
  // the choice.
  CKitColorBar tornOff;
  MakeBar(tornOff, kCmdColor);

  CColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  CKitColorBar& bar = popup->m_wndColorBar;
  EXPECT_EQ(popup->GetMenuBar(), &bar);
  EXPECT_FALSE(bar.m_bToolbarMode);
  EXPECT_EQ(bar.GetCommandID(), kCmdColor);
  EXPECT_EQ(static_cast<int>(Cells(bar).size()), 1 + 20 + 2) << "automatic, palette, other and current";
  ExpectInsideAndApart(bar);
  CRect popupRect;
  popup->GetWindowRect(popupRect);
  EXPECT_GE(popupRect.Width(), bar.CalcSize(FALSE).cx);

  // The reference bar points into the popup, so neither may be touched after this line. Updating
  // the twin and the other bar must not send commands of their own, which is why exactly one is
  // expected.
  Click(bar, CellOf(bar, RGB(255, 255, 0)));  // the popup and its bar are gone now
  nv::test::RunUntilIdle();
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kCmdColor}) << "posted once";
  EXPECT_EQ(button_->GetColor(), RGB(255, 255, 0));
  EXPECT_EQ(twin->GetColor(), RGB(255, 255, 0));
  EXPECT_EQ(tornOff.GetColor(), RGB(255, 255, 0));
  EXPECT_EQ(CKitColorMenuButton::GetColorByCmdID(kCmdColor), RGB(255, 255, 0));

  // The next popup starts from the colour.
  popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(CellOf(popup->m_wndColorBar, RGB(255, 255, 0))->m_bSelected);
  button_->OnCancelMode();
  nv::test::RunUntilIdle();
  second.DestroyWindow();
}

// The frame has colours ready from the start, so the empty request list shows that the button did
// not ask, not that there was nothing to get. Once enabled, opening the popup asks one time and
// names the command.
TEST_F(ColorPopupTest, DocumentColoursAreAskedOfTheFrameOnlyWhenEnabled) {
  frame_->docColors = {RGB(1, 1, 1), RGB(2, 2, 2)};
  CColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(frame_->docRequests.empty());
  button_->OnCancelMode();
  nv::test::RunUntilIdle();

  button_->EnableDocumentColors("Document");
  popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(frame_->docRequests, std::vector<UINT>{kCmdColor});
  int docCells = 0;
  for (CColorButton* cell : Cells(popup->m_wndColorBar))
    if (cell->m_bIsDocument && !cell->m_bIsLabel && !cell->Rect().IsRectEmpty()) ++docCells;
  EXPECT_EQ(docCells, 2);
  button_->OnCancelMode();
  nv::test::RunUntilIdle();

  // An empty answer: no section.
  frame_->docColors.clear();
  popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(FindCell(popup->m_wndColorBar, [](const CColorButton* c) -> bool { return c->m_bIsLabel; }), nullptr);
  button_->OnCancelMode();
  nv::test::RunUntilIdle();
}

TEST_F(ColorPopupTest, NoPopupWhileCustomizingAndTearOffBuildsAColourToolbar) {
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(button_->GetPopupMenu(), nullptr);
  CKitToolBar::SetCustomizeMode(FALSE);

  {
    // An id the tear-off manager handed out stays the manager's.
    kit::FakeTearOff tearOff;
    tearOff.firstId = 900;
    tearOff.lastId = 909;
    // The id lies in the range from 900 to 909 that the manager holds, so the button refuses it
    // and keeps 0. The later 700 is set after the fake manager is gone and is accepted.
    button_->EnableTearOff(900, 3, 2);
    EXPECT_EQ(button_->GetTearOffBarID(), 0u);
    EXPECT_TRUE(tearOff.log.empty());
  }
  button_->EnableTearOff(700, 3, 2);
  EXPECT_EQ(button_->GetTearOffBarID(), 700u);
  CColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // The toolbar is built by a direct call, without a drag. The counts passed to EnableTearOff have
  // to arrive in it: 3 columns when docked vertically and 2 rows when docked horizontally.
  CKitToolBar* built = popup->BuildTearOffToolBar(frame_, 700, "Fill Colour");
  ASSERT_NE(built, nullptr);
  auto* torn = DYNAMIC_DOWNCAST(CKitColorBar, built);
  ASSERT_NE(torn, nullptr);
  EXPECT_EQ(torn->GetDlgCtrlID(), 700);
  EXPECT_TRUE(torn->m_bToolbarMode);
  EXPECT_FALSE(torn->m_bShowDocColorsWhenDocked);
  EXPECT_EQ(torn->GetCommandID(), kCmdColor);
  EXPECT_EQ(torn->m_nColumnsDockVert, 3);
  EXPECT_EQ(torn->m_nRowsDockHorz, 2);
  EXPECT_EQ(torn->m_strAutomaticLabel, "Automatic");
  EXPECT_TRUE(torn->GetBarStyle() & CBRS_TOOLTIPS);
  CString caption;
  torn->GetWindowText(caption);
  EXPECT_EQ(caption, "Fill Colour");
  EXPECT_GT(torn->GetCount(), 20);

  // A choice in the torn-off bar reaches the menu button.
  Click(*torn, CellOf(*torn, RGB(0, 128, 0)));
  EXPECT_EQ(button_->GetColor(), RGB(0, 128, 0));
  torn->DestroyWindow();  // deletes itself
  button_->OnCancelMode();
  nv::test::RunUntilIdle();

  // A popup whose button is of another class builds nothing.
  CArray<COLORREF, COLORREF> colors;
  CList<COLORREF, COLORREF> none;
  CColorPopup loose(colors, 0, nullptr, nullptr, nullptr, none, -1, -1, -1, 0, kCmdColor);
  EXPECT_EQ(loose.BuildTearOffToolBar(frame_, 701, "x"), nullptr);
}

// ---------------------------------------------------------------- tooltips, state, drawing

TEST_F(ColorBarTest, TooltipsNameTheColourOrGiveItsHexValue) {
  CKitColorBar bar;
  MakeBar(bar);
  CColorButton orange(RGB(255, 128, 0));
  CColorButton named(RGB(0, 0, 255));
  CColorButton automatic(RGB(0, 0, 0), TRUE, FALSE, "Automatic");
  CKitColorMenuButton::SetColorName(RGB(0, 0, 255), "Blue");
  // The hex form lists red, green and blue in that order: 255, 128, 0 gives FF,80,00. The COLORREF
  // itself holds red in its lowest byte, so printing the number directly would show the reverse
  // order.
  struct Case {
    CColorButton* cell;
    const char* want;
  } cases[] = {{&orange, "Hex={FF,80,00}"}, {&named, "Blue"}, {&automatic, "Automatic"}};
  for (const Case& c : cases) {
    NV_TOOLHIT ti{};
    ASSERT_NE(c.cell->OnToolHitTest(&bar, &ti), 0);
    EXPECT_STREQ(ti.lpszText, c.want);
    // The text is allocated for the caller, who releases it with free.
    free(ti.lpszText);
  }
  EXPECT_EQ(orange.OnToolHitTest(&bar, nullptr), 0) << "no record, no tip";
  orange.m_nStyle |= TBBS_DISABLED;
  NV_TOOLHIT ti{};
  EXPECT_EQ(orange.OnToolHitTest(&bar, &ti), 0);
  // The disabled style is cleared first, so that the next refusal can come only from the static
  // tooltip switch. That switch is turned on again at the end because it applies to every toolbar
  // in the process.
  orange.m_nStyle = 0;
  CKitToolBar::m_bShowTooltips = FALSE;
  EXPECT_EQ(orange.OnToolHitTest(&bar, &ti), 0);
  CKitToolBar::m_bShowTooltips = TRUE;
}

TEST_F(ColorBarTest, ADisabledCommandGreysTheCellsAndTheirColour) {
  CKitColorBar bar;
  MakeBar(bar);
  CColorButton* red = CellOf(bar, RGB(255, 0, 0));
  ASSERT_NE(red, nullptr);
  const CPoint centre = red->Rect().CenterPoint();
  // Paints into a fresh memory bitmap on each call, so a result does not depend on the screen or
  // on an earlier painting. The centre is taken once, as changing the command state does not move
  // the cells.
  auto paintedCentre = [&]() {
    kit::MemDC dc(200, 200);
    bar.DoPaint(&dc.cdc());
    return dc.Pixel(centre.x, centre.y);
  };
  EXPECT_EQ(paintedCentre(), RGB(255, 0, 0));

  frame_->disableColor = true;
  // The update is called directly and not left to idle time. It asks the frame about the bar's
  // command, and the answer from OnCmdMsg is passed on to every cell.
  bar.OnUpdateCmdUI(frame_, FALSE);
  EXPECT_FALSE(bar.m_bEnabled);
  for (CColorButton* cell : Cells(bar)) EXPECT_TRUE(cell->m_nStyle & TBBS_DISABLED);
  EXPECT_NE(paintedCentre(), RGB(255, 0, 0));
  // A greyed cell chooses nothing.
  const COLORREF before = bar.GetColor();
  frame_->commands.clear();
  Click(bar, red);
  EXPECT_TRUE(frame_->commands.empty());
  EXPECT_EQ(bar.GetColor(), before);

  frame_->disableColor = false;
  bar.OnUpdateCmdUI(frame_, FALSE);
  EXPECT_TRUE(bar.m_bEnabled);
  EXPECT_FALSE(red->m_nStyle & TBBS_DISABLED);
}

TEST_F(ColorBarTest, TheButtonsStripShowsTheColourTallerWithLargeIcons) {
  // A strip of one 16 x 15 image.
  CKitToolBarImages images;
  images.SetImageSize(CSize(16, 15));
  kit::MemDC source(16, 15, RGB(200, 200, 200));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&source.cdc(), 16, 15));
  // Detach gives the handle to the image list, so the bitmap's destructor does not delete it. The
  // result 0 is the index that m_iImage uses below.
  ASSERT_EQ(images.AddImage(static_cast<HBITMAP>(bitmap.Detach())), 0);

  CKitColorMenuButton button(kCmdColor, "Fill");
  button.m_bUserImage = FALSE;
  button.m_iImage = 0;
  button.m_bShowImage = TRUE;
  button.OnParentChanged(nullptr);  // a toolbar button: arrow drawn, not a menu item
  const CRect rect(0, 0, 60, 36);
  // The strip: under the image, short of the arrow, inset by 4.
  const int top = rect.top + 15 - 1;
  const int x = rect.left + 4 + 3;
  struct Case {
    const char* what;
    COLORREF color;
    UINT style;
    BOOL large;
    COLORREF want;     // inside the strip, 3 rows down
    int height;        // rows of colour and frame
  } cases[] = {
      {"chosen colour", RGB(255, 0, 0), 0, FALSE, RGB(255, 0, 0), 5},
      {"automatic shows the automatic colour", (COLORREF)-1, 0, FALSE, RGB(0, 0, 0), 5},
      {"large icons", RGB(0, 0, 255), 0, TRUE, RGB(0, 0, 255), 10},
      {"disabled", RGB(255, 0, 0), TBBS_DISABLED, FALSE, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolBar::SetLargeIcons(c.large);
    button.m_Color = c.color;
    button.m_nStyle = c.style;
    // The background is a colour that no case expects, so a pixel that was not painted cannot pass
    // for the strip, not even for the black of the automatic case.
    kit::MemDC dc(60, 36, RGB(1, 2, 3));
    button.OnDraw(&dc.cdc(), rect, &images, TRUE, FALSE, FALSE, TRUE, TRUE);
    // The shadow colour is read from the current scheme at run time, so the 0 in the disabled row
    // of the table is not used.
    const COLORREF want = c.style & TBBS_DISABLED ? globalData.clrBarShadow : c.want;
    EXPECT_EQ(dc.Pixel(x, top + 3), want);
    if (c.large)
      EXPECT_EQ(dc.Pixel(x, top + 7), want) << "ten rows";
    else
      EXPECT_NE(dc.Pixel(x, top + 7), want) << "five rows";
  }
  CKitToolBar::SetLargeIcons(FALSE);
}

// ---------------------------------------------------------------- archives

// The bar's form after the locked toolbar's header (alignment, visibility).
Writer BarForm(int count, const std::vector<COLORREF>& colors) {
  Writer w;
  w.U32(0).U32(1);  // header
  w.U32(6).U32(2).U32(3).U32(RGB(1, 2, 3)).Str("Auto").Str("Other").Str("Doc").U32(1).U32(kCmdColor).U32(1);
  w.U32(static_cast<DWORD>(count));
  for (COLORREF c : colors) w.U32(c);
  return w;
}

TEST_F(ColorBarTest, BarArchiveMatchesItsTableAndRoundTrips) {
  CKitColorBar bar;
  // Made without a command, so that the id checked after loading must have come from the archive.
  MakeBar(bar, 0);
  ASSERT_EQ(Load(BarForm(3, {RGB(10, 0, 0), RGB(0, 10, 0), RGB(0, 0, 10)}).bytes, bar), -1);
  EXPECT_EQ(bar.m_nColumns, 6);
  EXPECT_EQ(bar.m_nRowsDockHorz, 2);
  EXPECT_EQ(bar.m_nColumnsDockVert, 3);
  EXPECT_EQ(bar.m_colorAutomatic, RGB(1, 2, 3));
  EXPECT_EQ(bar.m_strOtherLabel, "Other");
  EXPECT_EQ(bar.GetCommandID(), kCmdColor);
  EXPECT_TRUE(bar.m_bStdColorDlg);
  ASSERT_EQ(bar.m_colors.GetSize(), 3);
  EXPECT_EQ(bar.m_colors[2], RGB(0, 0, 10));
  // Rebuilt: automatic, 3 colours, other and current; the document section
  // stays empty because its colours are not stored.
  EXPECT_EQ(static_cast<int>(Cells(bar).size()), 6);

  const std::vector<BYTE> stored = Store(bar);
  const std::vector<BYTE> want = BarForm(3, {RGB(10, 0, 0), RGB(0, 10, 0), RGB(0, 0, 10)}).bytes;
  ASSERT_EQ(stored.size(), want.size());
  // The first 8 bytes are the toolbar's header, which depends on the state of this bar, so the
  // comparison starts after them.
  EXPECT_TRUE(std::equal(stored.begin() + 8, stored.end(), want.begin() + 8)) << "the fields after the header";

  CKitColorBar copy;
  ASSERT_EQ(Load(stored, copy), -1);
  EXPECT_EQ(copy.m_colors.GetSize(), 3);
  EXPECT_EQ(copy.m_strAutomaticLabel, "Auto");
}

// Cutting at 30 bytes ends the record in the middle of a string: 8 header bytes, 16 for four
// numbers and 5 for "Auto" make 29, so the last byte kept is the length of "Other" with none of
// its characters.
std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST_F(ColorBarTest, DamagedBarArchivesThrowAndLeaveTheBarAsItWas) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"a negative count", BarForm(-1, {}).bytes},
      {"a count beyond the bytes left", BarForm(0x10000000, {RGB(1, 1, 1)}).bytes},
      {"a count one beyond", BarForm(3, {RGB(1, 1, 1), RGB(2, 2, 2)}).bytes},
      {"cut inside the labels", Cut(BarForm(0, {}).bytes, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitColorBar bar;
    MakeBar(bar);
    const int before = bar.GetCount();
    EXPECT_NE(Load(c.bytes, bar), -1);
    EXPECT_EQ(bar.m_colors.GetSize(), 20);
    // The archive's 6 columns are read before the damaged part is reached. Finding 5 here shows
    // that values read before the failure are not kept either. The count three lines below shows
    // that the cells were not rebuilt.
    EXPECT_EQ(bar.m_nColumns, 5);
    EXPECT_TRUE(bar.m_strOtherLabel.IsEmpty());
    EXPECT_EQ(bar.GetCount(), before);
  }
}

// The menu button's tail after the menu button's own form.
Writer ButtonTail(int count, const std::vector<COLORREF>& colors) {
  Writer w;
  w.U32(static_cast<DWORD>(count));
  for (COLORREF c : colors) w.U32(c);
  w.U32(4).U32(2).U32(3).U32(1).U32(1).U32(0).Str("Auto").Str("More").Str("").U32(RGB(0, 0, 128)).U32(1);
  return w;
}

TEST_F(ColorBarTest, MenuButtonArchiveRoundTripsAndADamagedOneKeepsTheToolbar) {
  CKitColorMenuButton button(kCmdColor, "Fill");
  button.m_colors.RemoveAll();
  button.m_colors.Add(0x00ABCDEF);
  button.m_colors.Add(0x00123456);
  button.m_nColumns = 4;
  button.m_nColumnsDockVert = 2;
  button.m_nRowsDockHorz = 3;
  button.EnableAutomaticButton("Auto", RGB(0, 0, 128));
  button.EnableOtherButton("More", FALSE);
  button.SetColor(RGB(5, 5, 5), FALSE);
  const std::vector<BYTE> stored = Store(button);
  const std::vector<BYTE> tail = ButtonTail(2, {0x00ABCDEF, 0x00123456}).bytes;
  ASSERT_GT(stored.size(), tail.size());
  // The length of the menu button's own part is not fixed here, so the tail is located from the
  // end. The offset is also where the colour count sits, which the damaged copies overwrite.
  const size_t head = stored.size() - tail.size();
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.begin() + head)) << "the table's order";

  CKitColorMenuButton copy;
  ASSERT_EQ(Load(stored, copy), -1);
  EXPECT_EQ(copy.m_colors.GetSize(), 2);
  EXPECT_EQ(copy.m_colors[1], 0x00123456u);
  EXPECT_EQ(copy.m_strOtherLabel, "More");
  EXPECT_TRUE(copy.m_bStdColorDlg);
  EXPECT_EQ(copy.GetColor(), (COLORREF)-1) << "the colour is not stored";

  // Damaged counts in a button alone.
  for (DWORD count : {0xFFFFFFFFu, 0x40000000u, 9u}) {
    SCOPED_TRACE(count);
    std::vector<BYTE> bytes = stored;
    for (int i = 0; i < 4; ++i) bytes[head + i] = static_cast<BYTE>(count >> (8 * i));
    CKitColorMenuButton victim;
    EXPECT_NE(Load(bytes, victim), -1);
    EXPECT_EQ(victim.m_colors.GetSize(), 0);
  }

  // Inside a toolbar's list: the toolbar keeps the buttons it had.
  CKitToolBar source;
  source.InsertButton(new CKitToolbarButton(7, -1, "plain"));
  auto* colourButton = new CKitColorMenuButton;
  colourButton->CopyFrom(button);
  source.InsertButton(colourButton);
  std::vector<BYTE> bar = Store(source);
  // The count 2 followed by the first colour, low byte first. The count alone could match
  // elsewhere in the toolbar's archive; together with the colour it marks the place to damage.
  const BYTE pattern[] = {2, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x00};
  auto at = std::search(bar.begin(), bar.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(at, bar.end());
  CKitToolBar target;
  target.InsertButton(new CKitToolbarButton(9, -1, "mine"));
  ASSERT_EQ(Load(bar, target), -1);
  // The list held one button before, so 2 and not 3 shows that loading replaces the buttons and
  // does not append to them.
  ASSERT_EQ(target.GetCount(), 2) << "an intact list loads";
  EXPECT_NE(DYNAMIC_DOWNCAST(CKitColorMenuButton, target.GetButton(1)), nullptr);

  *at = 0xFF, *(at + 1) = 0xFF, *(at + 2) = 0xFF, *(at + 3) = 0x7F;
  CKitToolBar keeper;
  keeper.InsertButton(new CKitToolbarButton(9, -1, "mine"));
  // The result is left unchecked on purpose of the comparison below: what counts is that the old
  // button is still there, whether or not the exception comes out of the toolbar.
  Load(bar, keeper);
  ASSERT_EQ(keeper.GetCount(), 1);
  EXPECT_EQ(keeper.GetButton(0)->m_nID, 9u);
}

TEST_F(ColorPopupTest, ALoadedButtonTakesTheColourOfItsCommandsButtons) {
  button_->SetColor(RGB(7, 8, 9), FALSE);
  CKitColorMenuButton source(kCmdColor, "Fill");
  // Written straight to the member, so the button in the toolbar keeps 7, 8, 9. The loaded button
  // must end with that colour and not with 1, 1, 1, as it learns the command id from the archive
  // and the colour from the command's buttons.
  source.m_Color = RGB(1, 1, 1);
  const std::vector<BYTE> bytes = Store(source);
  CKitColorMenuButton loaded;
  ASSERT_EQ(Load(bytes, loaded), -1);
  EXPECT_EQ(loaded.GetColor(), RGB(7, 8, 9));

  // No toolbar button has this command and no colour was chosen for it, so the loaded button has
  // nothing to take over and stays automatic.
  CKitColorMenuButton other(kCmdColor + 1, "Line");
  const std::vector<BYTE> lineBytes = Store(other);
  CKitColorMenuButton lone;
  ASSERT_EQ(Load(lineBytes, lone), -1);
  EXPECT_EQ(lone.GetColor(), (COLORREF)-1);
}

}  // namespace
