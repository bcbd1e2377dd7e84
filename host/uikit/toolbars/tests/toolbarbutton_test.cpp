// Toolbar buttons: image publishing through the command manager, measuring,
// the archive form under each workspace gate and the menu cache, and the
// drag format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"
#include "kittoolbarmenubutton.h"
#include "menuhash.h"

namespace {

// Exercises single toolbar buttons without creating a window. The fixture drops the global command
// manager before and after each test, so an image published by one test cannot become the default
// of a button in the next. Store and Load run a button through an archive in memory, while
// Expected builds the same bytes by hand, so the layout is checked independently of Serialize.
// CachedBar calls Store from inside the menu cache, and the drag test sends a button through an
// OLE data source and back.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { CKitCommandManager::CleanUpGlobal(); }
  void TearDown() override { CKitCommandManager::CleanUpGlobal(); }
};

TEST_F(ButtonTest, ImagesGoThroughTheCommandManager) {
  CKitCommandManager* manager = CKitCommandManager::GetCommandManager();
  CKitToolbarButton published(100, 4, "Open");
  EXPECT_EQ(manager->GetCmdImageOf(100, FALSE), 4);
  CKitToolbarButton fromManager(100, -1);
  EXPECT_EQ(fromManager.GetImageIndex(), 4) << "a button without an image takes the command's";
  EXPECT_TRUE(fromManager.HasVisibleImage());

  CKitToolbarButton locked(101, 5, nullptr, FALSE, TRUE);
  EXPECT_EQ(manager->GetCmdImageOf(101, FALSE), -1) << "locked buttons publish nothing";

  // A command with only a user image turns the button into a user-image button;
  // one with no image at all shows its text.
  manager->SetCmdImage(102, 2, TRUE);
  CKitToolbarButton user(102, 7);
  // Clearing the image makes the button ask the command manager again: the user image 2 stored for
  // command 102 replaces the 7 it was built with, and m_bUserImage flips with it.
  user.SetImage(-1);
  EXPECT_TRUE(user.m_bUserImage);
  EXPECT_EQ(user.GetImageIndex(), 2);
  CKitToolbarButton bare(103, -1, "&Bare");
  EXPECT_FALSE(bare.m_bShowImage);
  EXPECT_TRUE(bare.m_bShowText);

  // While the workspace loads its state, standard images are not published.
  CKitToolbarButton::m_bPublishImages = FALSE;
  CKitToolbarButton quiet(104, 9);
  // The flag is static and so shared by all buttons. It has to be on again before SetImage(3)
  // below, which is expected to publish.
  CKitToolbarButton::m_bPublishImages = TRUE;
  EXPECT_EQ(manager->GetCmdImageOf(104, FALSE), 9) << "the constructor records it itself";
  quiet.SetImage(3);
  EXPECT_EQ(manager->GetCmdImageOf(104, FALSE), 3);

  // Copies take everything but the place and the drag mark.
  CKitToolbarButton copy;
  // Values that differ from a new button's, so that the null rectangle and the cleared mark
  // checked below show that CopyFrom left them out.
  published.m_rect = CRect(1, 2, 3, 4);
  published.m_bFromCommandList = TRUE;
  published.m_strListText = "List";
  copy.CopyFrom(published);
  EXPECT_EQ(copy.m_nID, 100u);
  EXPECT_EQ(copy.GetImageIndex(), 4);
  EXPECT_EQ(copy.m_strListText, "List");
  EXPECT_TRUE(copy.m_rect.IsRectNull());
  EXPECT_FALSE(copy.m_bFromCommandList);
}

TEST_F(ButtonTest, Measuring) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  // Expected and measured sizes both come from this font, so the table holds whatever its metrics
  // are.
  CFont* oldFont = dc.SelectObject(&globalData.fontRegular);
  const CSize def(23, 22);
  auto extent = [&](const char* text) { return dc.GetTextExtent(text).cx; };
  CRect under(0, 0, 3 * def.cx, def.cy);
  // DT_CALCRECT draws nothing. It breaks the text at words within the 69 pixels (3 * 23) given and
  // rewrites the rectangle to the size needed.
  dc.DrawText("Save all", under, DT_CENTER | DT_CALCRECT | DT_WORDBREAK);

  struct Case {
    const char* name;
    UINT style;
    // For a separator this is its width: 0 falls back to 8 and 12 gives 12. In a vertical bar the
    // 12 is ignored and the height is 8.
    int image;
    const char* text;
    BOOL showText, horz, underImage, visible;
    // Text beside an image adds its extent plus 6, and text alone takes its extent plus 9. With an
    // extent of 30 that is 23 + 30 + 6 = 59 and 39. The extent is that of the text as displayed,
    // so "&Open" counts as "Open".
    CSize expected;
  };
  const Case cases[] = {
      {"separator without a width", TBBS_SEPARATOR, 0, "", FALSE, TRUE, FALSE, TRUE, CSize(8, 22)},
      {"separator with a width", TBBS_SEPARATOR, 12, "", FALSE, TRUE, FALSE, TRUE, CSize(12, 22)},
      {"vertical separator", TBBS_SEPARATOR, 12, "", FALSE, FALSE, FALSE, TRUE, CSize(23, 8)},
      {"image only", 0, 1, "Open", FALSE, TRUE, FALSE, TRUE, def},
      {"neither image nor text", 0, -1, "", FALSE, TRUE, FALSE, TRUE, CSize(0, 22)},
      {"mnemonic", 0, 1, "&Open", TRUE, TRUE, FALSE, TRUE, CSize(23 + extent("Open") + 6, 22)},
      {"doubled ampersand", 0, 1, "A&&B", TRUE, TRUE, FALSE, TRUE, CSize(23 + extent("A&B") + 6, 22)},
      {"text without image", 0, -1, "&Open", TRUE, TRUE, FALSE, TRUE, CSize(extent("Open") + 9, 22)},
      {"vertical text", 0, 1, "&Open", TRUE, FALSE, FALSE, TRUE, CSize(23, 22 + extent("Open") + 6)},
      {"text under the image", 0, 1, "Save all", FALSE, TRUE, TRUE, TRUE,
       CSize(std::max<int>(23, under.Width() + 6) + 12, 22 + under.Height() + 1)},
      {"invisible", 0, 1, "Open", TRUE, TRUE, FALSE, FALSE, CSize(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolbarButton button;
    button.m_nStyle = c.style;
    button.m_iImage = c.image;
    button.m_strText = c.text;
    button.m_bShowText = c.showText;
    button.m_bShowImage = c.image >= 0;
    button.m_bTextUnderImage = c.underImage;
    button.m_bVisible = c.visible;
    EXPECT_EQ(CSize(button.CalculateSize(&dc, def, c.horz)), c.expected);
  }
  dc.SelectObject(oldFont);
}

// The archive form, built here from the field table: numbers are 32-bit
// little-endian, the text is a length byte and its characters.
std::vector<BYTE> Expected(UINT id, UINT style, int image, const char* text, BOOL user, BOOL fromList, BOOL showText,
                           BOOL showImage, const BOOL* visible) {
  std::vector<BYTE> out;
  auto put = [&](uint32_t v) {
    // Lowest byte first: 200 becomes C8 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(id);
  put(style);
  put(static_cast<uint32_t>(image));
  // One byte holds the length, so this builder suits short texts only. The ampersand is archived
  // too: "Fi&nd" has length 5.
  out.push_back(static_cast<BYTE>(std::strlen(text)));
  out.insert(out.end(), text, text + std::strlen(text));
  put(user);
  put(fromList);
  put(showText);
  put(showImage);
  // A null pointer gives the eight-field form. For "Fi&nd" that is 12 + 6 + 16 = 34 bytes, and 38
  // with the visibility.
  if (visible) put(*visible);
  return out;
}

std::vector<BYTE> Store(CKitToolbarButton& button) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    button.Serialize(ar);
    // Closing flushes the archive's buffer into the file. A length read before that could be too
    // short.
    ar.Close();
  }
  // Must come before Detach, which leaves the file empty.
  const auto size = static_cast<size_t>(file.GetLength());
  // Detach hands the buffer to the caller. CMemFile allocates it with malloc by default, hence the
  // free below.
  BYTE* data = file.Detach();
  std::vector<BYTE> bytes(data, data + size);
  free(data);
  return bytes;
}

// The file reads straight from the vector's memory and does not own it. Taking the vector by value
// keeps a private copy alive until the archive is gone. Archive exceptions pass to the caller.
void Load(CKitToolbarButton& button, std::vector<BYTE> bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  button.Serialize(ar);
}

// A bar that archives one button the way a menu bar's state is cached.
class CachedBar : public CKitToolBar {
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      CKitToolbarButton* button = GetButton(0);
      // Storing during the cache's call captures the form in force at that moment. The same Store
      // after SaveMenuBar would give eight fields, as no workspace exists then.
      stored = Store(*button);
      ar << static_cast<LONG>(1);
    }
  }
  std::vector<BYTE> stored;
};

TEST_F(ButtonTest, ArchiveFormUnderEachGate) {
  CKitToolbarButton button(200, 6, "Fi&nd");
  button.m_nStyle = TBBS_CHECKBOX;
  button.m_bShowText = TRUE;
  // The opposite of a new button's default, so after loading it shows whether the field was
  // archived.
  button.m_bVisible = FALSE;
  const BOOL hidden = FALSE;
  const auto eight = Expected(200, TBBS_CHECKBOX, 6, "Fi&nd", FALSE, FALSE, TRUE, TRUE, nullptr);
  const auto nine = Expected(200, TBBS_CHECKBOX, 6, "Fi&nd", FALSE, FALSE, TRUE, TRUE, &hidden);

  const struct {
    const char* name;
    int version;  // 0: no workspace
    bool withVisibility;
  } cases[] = {{"no workspace", 0, false}, {"data version 0x6040F", 0x6040F, false},
               {"data version 0x60410", 0x60410, true}, {"incomplete version", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Never passed on: its existence alone selects the form. It must live through both Store and
    // Load, and it goes away before the next case.
    std::unique_ptr<kit::FakeWorkspace> workspace;
    if (c.version != 0) workspace = std::make_unique<kit::FakeWorkspace>(c.version);
    const auto bytes = Store(button);
    EXPECT_EQ(bytes, c.withVisibility ? nine : eight);
    CKitToolbarButton back;
    Load(back, bytes);
    EXPECT_EQ(back.m_nID, 200u);
    EXPECT_EQ(back.m_nStyle, static_cast<UINT>(TBBS_CHECKBOX));
    EXPECT_EQ(back.GetImageIndex(), 6);
    EXPECT_EQ(back.m_strText, "Fi&nd");
    EXPECT_TRUE(back.m_bShowText);
    EXPECT_EQ(back.m_bVisible, c.withVisibility ? FALSE : TRUE);
  }

  // The menu cache always archives the newest form.
  CachedBar bar;
  auto* cached = new CKitToolbarButton;
  cached->CopyFrom(button);
  bar.AddButton(cached);
  HMENU menu = ::CreateMenu();
  ASSERT_TRUE(g_menuHash.SaveMenuBar(menu, &bar));
  EXPECT_EQ(bar.stored, nine);
  // The hash is global and outlives the test, so the entry goes while the handle is still valid.
  // Windows may reuse the handle later.
  g_menuHash.RemoveMenu(menu);
  ::DestroyMenu(menu);

  // A short archive is an error for the caller, not a crash.
  auto cut = eight;
  // 34 bytes become 31, which leaves one byte of the last number, so the read fails in the middle
  // of a field.
  cut.resize(cut.size() - 3);
  CKitToolbarButton broken;
  EXPECT_THROW(
      {
        try {
          Load(broken, cut);
        } catch (CArchiveException* e) {
          // MFC throws a pointer that the catcher must delete. EXPECT_THROW would not do so, hence
          // the int thrown in its place.
          e->Delete();
          throw 1;
        }
      },
      int);
}

class UnstorableButton : public CKitToolbarButton {
 public:
  BOOL CanBeStored() const override { return FALSE; }
};

TEST_F(ButtonTest, DragFormat) {
  CString expectedName;
  // The id is in lower-case hex: process 4660 gives "ZIDToolbarButton1234".
  expectedName.Format("ZIDToolbarButton%lx", static_cast<unsigned long>(::GetCurrentProcessId()));
  const UINT format = CKitToolbarButton::GetClipboardFormat();
  char name[128] = {};
  ASSERT_GT(::GetClipboardFormatName(format, name, sizeof name), 0);
  EXPECT_EQ(CString(name), expectedName) << "the process id keeps other programs' buttons out";

  CKitToolbarMenuButton menuButton(300, nullptr, 2, "&Tools");
  menuButton.m_bShowText = TRUE;
  COleDataSource source;
  ASSERT_TRUE(menuButton.PrepareDrag(source));
  COleDataObject data;
  // FALSE because GetDataObject adds no reference, so the data object must not release one. The
  // source has to outlive it.
  data.Attach(source.GetDataObject(), FALSE);
  std::unique_ptr<CKitToolbarButton> dropped(CKitToolbarButton::CreateFromOleData(&data));
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton))) << "the class record travels";
  EXPECT_EQ(dropped->m_nID, 300u);
  EXPECT_EQ(dropped->m_strText, "&Tools");
  EXPECT_EQ(dropped->GetImageIndex(), 2);

  // A button that cannot be stored is dragged without data.
  UnstorableButton unstorable;
  COleDataSource empty;
  // Success here does not mean there is data, so the format is checked separately.
  EXPECT_TRUE(unstorable.PrepareDrag(empty));
  COleDataObject none;
  none.Attach(empty.GetDataObject(), FALSE);
  EXPECT_FALSE(none.IsDataAvailable(static_cast<CLIPFORMAT>(format)));
  EXPECT_EQ(CKitToolbarButton::CreateFromOleData(&none), nullptr);

  // Another program's format is not ours.
  const UINT foreign = ::RegisterClipboardFormat("ZIDToolbarButton1");
  COleDataSource other;
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 16);
  // The data source now owns the block and frees it, so the test must not.
  other.CacheGlobalData(static_cast<CLIPFORMAT>(foreign), block);
  COleDataObject otherData;
  otherData.Attach(other.GetDataObject(), FALSE);
  EXPECT_EQ(CKitToolbarButton::CreateFromOleData(&otherData), nullptr);

  // Damaged data in our format makes no button.
  COleDataSource damaged;
  HGLOBAL junk = ::GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memset(::GlobalLock(junk), 0xFF, 5);
  ::GlobalUnlock(junk);
  damaged.CacheGlobalData(static_cast<CLIPFORMAT>(format), junk);
  COleDataObject damagedData;
  damagedData.Attach(damaged.GetDataObject(), FALSE);
  // The failed read has to end as null inside CreateFromOleData. An exception escaping from it
  // would fail the test.
  EXPECT_EQ(CKitToolbarButton::CreateFromOleData(&damagedData), nullptr);
}

}  // namespace
