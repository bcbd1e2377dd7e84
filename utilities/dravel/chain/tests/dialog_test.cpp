// The chain setup dialog window, headless, with the chain's own dialog
// template: it lists the installed transports with their ports, builds and
// reorders a chain by buttons, mouse and menu, and OK returns the chain text.
#include "chain_test_support.h"
#include "kitpicture.h"

#include <win/controls.h>
#include <win/dialog.h>
#include <win/dialogscript.h>
#include <win/displaytest.h>

#include <memory>
#include <string>

namespace {

using chain_test::ChainSetupTest;
using chain_test::Entry;

struct TreeItem {
  std::string text;
  LPARAM data = 0;
  int image = 0;
};

TreeItem ItemOf(HWND tree, HTREEITEM h) {
  char buf[128] = {};
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE;
  it.hItem = h;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  EXPECT_TRUE(TreeView_GetItem(tree, &it));
  return {buf, it.lParam, it.iImage};
}

std::vector<std::string> Texts(HWND tree, HTREEITEM first) {
  std::vector<std::string> out;
  for (HTREEITEM h = first; h; h = TreeView_GetNextSibling(tree, h)) out.push_back(ItemOf(tree, h).text);
  return out;
}

HTREEITEM FindText(HWND tree, HTREEITEM first, const std::string& text) {
  for (HTREEITEM h = first; h; h = TreeView_GetNextSibling(tree, h))
    if (ItemOf(tree, h).text == text) return h;
  return nullptr;
}

void Click(HWND dlg, int id) { SendMessage(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

class ChainDialogTest : public ChainSetupTest {
 protected:
  void SetUp() override {
    ChainSetupTest::SetUp();
    ASSERT_TRUE(nv::test::UseHeadless());
  }
  INT_PTR Run(const std::u16string& preset, std::u16string* result, std::function<void(HWND)> script) {
    nv::test::DialogScript scripted(std::move(script), nv::test::DialogMatch::Template(102));
    INT_PTR r = ShowChainSetupDialog(nullptr, preset, result);
    EXPECT_EQ(scripted.Runs(), 1);
    return r;
  }
};

TEST_F(ChainDialogTest, ListsTransportsBuildsAndReordersAChain) {
  std::u16string result = u"untouched";
  bool probed = false;
  INT_PTR r = Run(u"", &result, [&](HWND dlg) {
    probed = true;
    HWND installed = GetDlgItem(dlg, 201);
    HWND chain = GetDlgItem(dlg, 209);
    ASSERT_TRUE(installed && chain);
    HTREEITEM serial = FindText(installed, TreeView_GetRoot(installed), "Serial Port");
    HTREEITEM stack = FindText(installed, TreeView_GetRoot(installed), "Test Stack");
    ASSERT_TRUE(serial && stack);
    EXPECT_EQ(TreeView_GetCount(installed), 4u);
    EXPECT_EQ(Texts(installed, TreeView_GetChild(installed, serial)), (std::vector<std::string>{"COM1", "COM3"}));
    TreeItem s = ItemOf(installed, serial);
    EXPECT_EQ(s.image, static_cast<int>(s.data) + 1);
    EXPECT_EQ(ItemOf(installed, TreeView_GetChild(installed, serial)).data, s.data);
    // The chain root and one picture for it and for each transport, on both trees.
    HTREEITEM root = TreeView_GetRoot(chain);
    TreeItem rootItem = ItemOf(chain, root);
    EXPECT_EQ(rootItem.text, "Chain:");
    EXPECT_EQ(rootItem.data, 0xffff);
    EXPECT_EQ(rootItem.image, 0);
    HIMAGELIST images = TreeView_GetImageList(installed, TVSIL_NORMAL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(TreeView_GetImageList(chain, TVSIL_NORMAL), images);
    EXPECT_EQ(ImageList_GetImageCount(images), 3);
    EXPECT_EQ(TreeView_GetInsertMarkColor(chain), GetSysColor(COLOR_HIGHLIGHT));

    // ">>" on a transport that lists ports adds nothing; on a port it adds the port.
    TreeView_SelectItem(installed, serial);
    Click(dlg, 204);
    EXPECT_EQ(TreeView_GetChild(chain, root), nullptr);
    TreeView_SelectItem(installed, FindText(installed, TreeView_GetChild(installed, serial), "COM3"));
    Click(dlg, 204);
    // A double-click on a transport without ports adds it by its short name.
    RECT label{};
    ASSERT_TRUE(TreeView_GetItemRect(installed, stack, &label, TRUE));
    POINT p{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    ClientToScreen(installed, &p);
    nv::test::DoubleClick(p.x, p.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(Texts(chain, TreeView_GetChild(chain, root)), (std::vector<std::string>{"COM3", "Test Stack"}));
    EXPECT_EQ(ItemOf(chain, FindText(chain, TreeView_GetChild(chain, root), "COM3")).image, rootItem.image + 1 + static_cast<int>(s.data));

    // "Down" on the last and "Up" on the first do nothing; "<<" on the root does nothing.
    TreeView_SelectItem(chain, FindText(chain, TreeView_GetChild(chain, root), "Test Stack"));
    Click(dlg, 207);
    TreeView_SelectItem(chain, TreeView_GetChild(chain, root));
    Click(dlg, 205);
    TreeView_SelectItem(chain, root);
    Click(dlg, 206);
    EXPECT_EQ(Texts(chain, TreeView_GetChild(chain, root)), (std::vector<std::string>{"COM3", "Test Stack"}));
    // Down moves COM3 below the stack and keeps it selected.
    TreeView_SelectItem(chain, TreeView_GetChild(chain, root));
    Click(dlg, 207);
    EXPECT_EQ(Texts(chain, TreeView_GetChild(chain, root)), (std::vector<std::string>{"Test Stack", "COM3"}));
    EXPECT_EQ(ItemOf(chain, TreeView_GetSelection(chain)).text, "COM3");
    Click(dlg, 205);
    Click(dlg, 207);
    EXPECT_EQ(ItemOf(chain, TreeView_GetSelection(chain)).text, "COM3");

    // "Setup..." from the chain tree's menu opens the transport's own dialog.
    SetFocus(chain);
    TreeView_SelectItem(chain, FindText(chain, TreeView_GetChild(chain, root), "Test Stack"));
    nv::test::Key(VK_DOWN);
    nv::test::Key(VK_RETURN);
    SendMessage(dlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(chain), -1);
    nv::test::RunUntilIdle();
    EXPECT_EQ(g_testLog.setups, std::vector<std::string>{"Test Stack"});
    // The button does the same for the tree focused last.
    Click(dlg, 208);
    EXPECT_EQ(g_testLog.setups.size(), 2u);
    Click(dlg, IDOK);
  });
  EXPECT_TRUE(probed);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(result, Entry(CLSID_TestStackTransport, u"Test Stack") + Entry(CLSID_Dravel_SerialPort, u"COM3"));
}

// What the screen shows of the dialog, its template bare and the dialog
// with a chain in it: every label, button and tree item shows its text.
TEST_F(ChainDialogTest, ShowsEveryTextWhole) {
  kit::TemplateWindow bare(nullptr, "#102");
  ASSERT_NE(bare.Dialog(), nullptr) << bare.Why();
  EXPECT_EQ(kit::CheckPicture(bare.Dialog()), kit::Faults{});
  kit::Faults faults;
  std::u16string result;
  Run(Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestStackTransport, u"A"), &result, [&](HWND dlg) {
    faults = kit::CheckPicture(dlg);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(ChainDialogTest, PresetRemoveAndCancel) {
  std::u16string preset = Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestBottomTransport, u"gone") +
                          Entry(CLSID_TestStackTransport, u"A") + Entry(CLSID_TestStackTransport, u"B");
  std::u16string result = u"untouched";
  INT_PTR r = Run(preset, &result, [&](HWND dlg) {
    HWND chain = GetDlgItem(dlg, 209);
    HTREEITEM root = TreeView_GetRoot(chain);
    // Entries of transports that are not installed are dropped.
    EXPECT_EQ(Texts(chain, TreeView_GetChild(chain, root)), (std::vector<std::string>{"COM3", "A", "B"}));
    EXPECT_EQ(TreeView_GetNextVisible(chain, root), TreeView_GetChild(chain, root));  // expanded
    // "<<" selects the next sibling, or the previous one at the end.
    TreeView_SelectItem(chain, FindText(chain, TreeView_GetChild(chain, root), "A"));
    Click(dlg, 206);
    EXPECT_EQ(ItemOf(chain, TreeView_GetSelection(chain)).text, "B");
    Click(dlg, 206);
    EXPECT_EQ(ItemOf(chain, TreeView_GetSelection(chain)).text, "COM3");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(result, u"untouched");

  // OK with the preset unchanged gives back the installed part of it.
  r = Run(preset, &result, [](HWND dlg) { Click(dlg, IDOK); });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(result, Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestStackTransport, u"A") +
                        Entry(CLSID_TestStackTransport, u"B"));

  // Through the chain object: Cancel answers S_FALSE and no text, OK the chain.
  auto cancel = std::make_unique<nv::test::DialogScript>([](HWND dlg) { Click(dlg, IDCANCEL); });
  BSTR chosen = SysAllocString(u"left over");
  BSTR keep = chosen;
  CComBSTR def(static_cast<int>(preset.size()), preset.c_str());
  EXPECT_EQ(chain->SetupChain(def, &chosen), S_FALSE);
  EXPECT_EQ(chosen, nullptr);
  SysFreeString(keep);
  cancel.reset();
  nv::test::DialogScript ok([](HWND dlg) { Click(dlg, IDOK); });
  CComBSTR out;
  EXPECT_EQ(chain->SetupChain(def, &out), S_OK);
  EXPECT_EQ(std::u16string(out.m_str), result);
}

}  // namespace
