// The chain setup dialog window (dialog 102): two tree views bound to
// CChainSetupModel, which owns the lists and the buttons' operations. The
// window reads the user's selection into the model before each operation and
// shows the model's chain again after it.
#include "ChainSetupModel.h"
#include "DravelChain.h"

#include <TransportCategory.h>

#include <win/controls.h>
#include <win/dialog.h>
#include <win/menu.h>
#include <win/styles.h>
#include <win/system.h>
#include <win/windowimpl.h>

namespace {

constexpr int IDD_CHAIN_SETUP = 102;
// Sharing 201 with IDC_INSTALLED is no clash: this names a bitmap resource, the other a control
// inside the dialog.
constexpr int IDB_CHAIN = 201;
constexpr int IDI_TRANSPORT = 202;
constexpr int IDC_INSTALLED = 201;
constexpr int IDC_ADD = 204;
constexpr int IDC_UP = 205;
constexpr int IDC_REMOVE = 206;
constexpr int IDC_DOWN = 207;
constexpr int IDC_SETUP = 208;
constexpr int IDC_CHAIN = 209;

// Finds the module that contains this function's own address, so the resources come from the
// library and not from the program that loaded it. The reference count is left unchanged, so no
// FreeLibrary is due.
HINSTANCE ThisModule() {
  HMODULE h = nullptr;
  GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                    reinterpret_cast<LPCSTR>(&ThisModule), &h);
  return h ? h : GetModuleHandle(nullptr);
}

// TVI_LAST keeps the tree in the model's order, which SiblingIndex relies on to turn an item back
// into a model index. The tree copies the text, so the local string may end with this call. Both
// image fields are set, or a selected item would change its picture.
HTREEITEM AddItem(HWND tree, HTREEITEM parent, const std::u16string& text, int image, UINT data) {
  std::string utf8 = nv::com::Utf16ToUtf8(text);
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  is.item.pszText = utf8.data();
  is.item.iImage = is.item.iSelectedImage = image;
  is.item.lParam = static_cast<LPARAM>(data);
  return TreeView_InsertItem(tree, &is);
}

// Position of an item among its siblings.
int SiblingIndex(HWND tree, HTREEITEM item) {
  // Counts the steps back to the first sibling: the third item has two before it and gives 2.
  int i = 0;
  for (HTREEITEM h = TreeView_GetPrevSibling(tree, item); h; h = TreeView_GetPrevSibling(tree, h)) ++i;
  return i;
}

class CChainSetupDlg : public CDialogImpl<CChainSetupDlg> {
 public:
  enum { IDD = IDD_CHAIN_SETUP };
  static HINSTANCE GetResourceInstance() { return ThisModule(); }

  explicit CChainSetupDlg(std::u16string def) : m_default(std::move(def)) {}
  // A tree view does not destroy the image list it was given, so the dialog does. It is one list
  // shared by both trees, and null when nothing was installed.
  ~CChainSetupDlg() override {
    if (m_images) ImageList_Destroy(m_images);
  }

  BEGIN_MSG_MAP(CChainSetupDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_HANDLER(IDOK, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDC_ADD, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDC_REMOVE, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDC_UP, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDC_DOWN, BN_CLICKED, OnButton)
    COMMAND_HANDLER(IDC_SETUP, BN_CLICKED, OnButton)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenuMessage)
  END_MSG_MAP()

  const std::u16string& Result() const { return m_result; }

 private:
  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    InitControls();
    return TRUE;
  }
  LRESULT OnButton(WORD, WORD id, HWND, BOOL&) {
    switch (id) {
      case IDOK: OnOK(); break;
      case IDCANCEL: EndDialog(IDCANCEL); break;
      case IDC_ADD: OnAdd(); break;
      case IDC_REMOVE: OnRemove(); break;
      case IDC_UP: OnUp(); break;
      case IDC_DOWN: OnDown(); break;
      case IDC_SETUP: OnSetup(); break;
    }
    return 0;
  }
  // The trees' notifications are watched, then left to the dialog manager.
  LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->idFrom == IDC_INSTALLED && hdr->code == NM_DBLCLK) OnAdd();
    // Clicking "Setup..." moves the focus to the button, so the tree that had it must be noted
    // here, before the click is handled.
    if (hdr->code == NM_SETFOCUS) {
      if (hdr->idFrom == IDC_INSTALLED) m_model.SetFocus(CChainSetupModel::Focus::Installed);
      if (hdr->idFrom == IDC_CHAIN) m_model.SetFocus(CChainSetupModel::Focus::Chain);
    }
    bHandled = FALSE;
    return 0;
  }
  LRESULT OnContextMenuMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = OnContextMenu(reinterpret_cast<HWND>(wParam), lParam) ? TRUE : FALSE;
    return 0;
  }

  void InitControls() {
    m_installed = GetDlgItem(m_hWnd, IDC_INSTALLED);
    m_chain = GetDlgItem(m_hWnd, IDC_CHAIN);
    m_model.Init(CATID_TransportCategory, m_default);
    // Leaving here keeps m_root null, and ShowChain and ReadChainSelection test for that.
    if (m_model.Installed().empty()) return;

    HINSTANCE inst = ThisModule();
    HICON fallback = LoadIcon(inst, MAKEINTRESOURCE(IDI_TRANSPORT));
    // Room for the root's picture and one for each transport: three transports need 4 images,
    // numbered 0 to 3.
    m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, static_cast<int>(m_model.Installed().size()) + 1, 1);
    if (HBITMAP bmp = static_cast<HBITMAP>(LoadImage(inst, MAKEINTRESOURCE(IDB_CHAIN), IMAGE_BITMAP, 0, 0, 0))) {
      // White becomes transparent. The image list keeps its own copy of the pixels, so the bitmap
      // can be deleted at once.
      ImageList_AddMasked(m_images, bmp, RGB(255, 255, 255));
      DeleteObject(bmp);
    }
    // Only the bitmap's first picture is the chain root's; without it a
    // placeholder keeps image i + 1 on transport i.
    if (ImageList_GetImageCount(m_images) == 0) ImageList_AddIcon(m_images, fallback);
    ImageList_SetImageCount(m_images, 1);
    for (const InstalledTransport& t : m_model.Installed()) {
      HICON icon = reinterpret_cast<HICON>(static_cast<intptr_t>(t.icon));
      // An icon handle that is not usable here (it may come from another
      // process) would shift every later picture: the library's icon stands in.
      if (!icon || ImageList_AddIcon(m_images, icon) < 0) ImageList_AddIcon(m_images, fallback);
    }
    TreeView_SetImageList(m_installed, m_images, TVSIL_NORMAL);
    TreeView_SetImageList(m_chain, m_images, TVSIL_NORMAL);

    for (const CChainSetupModel::Item& t : m_model.InstalledTree()) {
      HTREEITEM root = AddItem(m_installed, TVI_ROOT, t.text, t.image, t.data);
      for (const CChainSetupModel::Item& port : t.children) AddItem(m_installed, root, port.text, port.image, port.data);
    }
    TreeView_SetInsertMarkColor(m_chain, GetSysColor(COLOR_HIGHLIGHT));
    const CChainSetupModel::Item& root = m_model.ChainRoot();
    m_root = AddItem(m_chain, TVI_ROOT, root.text, root.image, root.data);
    ShowChain();
  }

  // The chain tree shows the model's chain and selection again.
  void ShowChain() {
    // The whole list under the root is rebuilt, so item handles taken before this call are no
    // longer valid. A selection of kNone (-2) matches neither a child index nor the root and
    // leaves nothing to select.
    if (!m_root) return;
    while (HTREEITEM child = TreeView_GetChild(m_chain, m_root)) TreeView_DeleteItem(m_chain, child);
    HTREEITEM selected = nullptr;
    int index = 0;
    for (const CChainSetupModel::Item& it : m_model.ChainRoot().children) {
      HTREEITEM h = AddItem(m_chain, m_root, it.text, it.image, it.data);
      if (index++ == m_model.ChainSelection()) selected = h;
    }
    if (m_model.ChainSelection() == CChainSetupModel::kRoot) selected = m_root;
    // Expanding has to wait until the children are in, since an item without children does not
    // expand.
    TreeView_Expand(m_chain, m_root, TVE_EXPAND);
    if (selected) {
      TreeView_SelectItem(m_chain, selected);
      TreeView_EnsureVisible(m_chain, selected);
    }
  }

  void ReadInstalledSelection() {
    HTREEITEM sel = TreeView_GetSelection(m_installed);
    if (!sel) {
      m_model.SelectInstalled(-1);
      return;
    }
    // Only ports have a parent. The second port of the third transport becomes (2, 1), and the
    // third transport itself (2, -1).
    HTREEITEM parent = TreeView_GetParent(m_installed, sel);
    if (parent)
      m_model.SelectInstalled(SiblingIndex(m_installed, parent), SiblingIndex(m_installed, sel));
    else
      m_model.SelectInstalled(SiblingIndex(m_installed, sel));
  }

  void ReadChainSelection() {
    HTREEITEM sel = TreeView_GetSelection(m_chain);
    if (!sel || !m_root)
      m_model.SelectChain(CChainSetupModel::kNone);
    else if (sel == m_root)
      m_model.SelectChain(CChainSetupModel::kRoot);
    else
      m_model.SelectChain(SiblingIndex(m_chain, sel));
  }

  // The model may refuse an item without saying so, so the number of children before and after
  // tells whether anything was added.
  void OnAdd() {
    ReadInstalledSelection();
    size_t before = m_model.ChainRoot().children.size();
    m_model.OnAdd();
    if (m_model.ChainRoot().children.size() == before) return;
    // The tree still shows the chain without the new item, but the item was added at the end, so
    // the index of the selected one is still right.
    ReadChainSelection();
    if (m_model.ChainSelection() == CChainSetupModel::kNone) m_model.SelectChain(CChainSetupModel::kRoot);
    ShowChain();
    // ShowChain scrolls to the selected item, which need not be the new one, so the last child is
    // brought into view separately.
    if (HTREEITEM last = m_root ? TreeView_GetChild(m_chain, m_root) : nullptr) {
      while (HTREEITEM next = TreeView_GetNextSibling(m_chain, last)) last = next;
      TreeView_EnsureVisible(m_chain, last);
    }
  }
  // The model does not follow clicks in the tree, so the selection is read first. The model then
  // adjusts its index, and ShowChain selects the item at the new place. OnUp and OnDown work the
  // same way.
  void OnRemove() {
    ReadChainSelection();
    m_model.OnRemove();
    ShowChain();
  }
  void OnUp() {
    ReadChainSelection();
    m_model.OnUp();
    ShowChain();
  }
  void OnDown() {
    ReadChainSelection();
    m_model.OnDown();
    ShowChain();
  }
  // Both selections are read because the model picks between them by the last focus.
  void OnSetup() {
    ReadInstalledSelection();
    ReadChainSelection();
    m_model.OnSetup(m_hWnd);
  }

  // True means the message was dealt with, even if no menu appeared; windows other than the two
  // trees get the default handling.
  bool OnContextMenu(HWND tree, LPARAM lParam) {
    if (tree != m_installed && tree != m_chain) return false;
    // The signed casts keep positions left of or above the primary monitor negative: a low word of
    // 0xFF38 is -200, not 65336.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if (lParam == -1) {
      // From the keyboard: the centre of the selected item's label.
      HTREEITEM sel = TreeView_GetSelection(tree);
      RECT r{};
      if (!sel || !TreeView_GetItemRect(tree, sel, &r, TRUE)) return true;
      pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(tree, &pt);
    } else {
      TVHITTESTINFO ht{};
      ht.pt = pt;
      ScreenToClient(tree, &ht.pt);
      // A right click does not select by itself, so the item under the pointer is selected here
      // for "Setup..." to act on.
      if (HTREEITEM hit = TreeView_HitTest(tree, &ht); hit && (ht.flags & TVHT_ONITEM)) TreeView_SelectItem(tree, hit);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return true;
    AppendMenu(menu, MF_STRING, IDC_SETUP, "&Setup...");
    // The choice arrives at the dialog as a WM_COMMAND with IDC_SETUP and notification code 0.
    // BN_CLICKED is 0 too, so the button's handler runs.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    return true;
  }

  void OnOK() {
    m_result = m_model.OnOK();
    EndDialog(IDOK);
  }

  HWND m_installed = nullptr;
  HWND m_chain = nullptr;
  HTREEITEM m_root = nullptr;
  HIMAGELIST m_images = nullptr;
  std::u16string m_default;
  std::u16string m_result;
  CChainSetupModel m_model;
};

}  // namespace

// Any end other than OK, including a dialog that could not be created, is reported as IDCANCEL and
// leaves *result untouched. result may be null.
INT_PTR ShowChainSetupDialog(HWND owner, const std::u16string& defaultChainInfo, std::u16string* result) {
  CChainSetupDlg dialog(defaultChainInfo);
  INT_PTR r = dialog.DoModal(owner);
  if (r != IDOK) return IDCANCEL;
  if (result) *result = dialog.Result();
  return IDOK;
}
