/*
 * Finds the transports by creating the classes of a COM category, then edits a chain of them as a
 * flat list under one root. Init comes first, since it fills the lists and resets the selections
 * and focus. The dialog then sets a selection or the focus, and the button operations act on that
 * state. An item's data is an index into m_installed, so that list must keep its order while chain
 * items exist. OnOK turns each item's class id and text back into one string.
 */
#include "ChainSetupModel.h"

#include <ChainInfo.h>

// Returns 0 when the category manager or its enumeration is unavailable. A null list just counts,
// though each class is still created.
size_t ListInstalledTransports(REFCATID category, std::vector<InstalledTransport>* list) {
  size_t count = 0;
  CComPtr<ICatInformation> cats;
  if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatInformation,
                              reinterpret_cast<void**>(&cats.p))))
    return 0;
  CComPtr<IEnumGUID> classes;
  CATID cat = category;
  if (FAILED(cats->EnumClassesOfCategories(1, &cat, static_cast<ULONG>(-1), nullptr, &classes.p)) || !classes) return 0;
  for (;;) {
    CLSID batch[7];
    ULONG fetched = 0;
    // A short last batch comes with S_FALSE, so the fetched classes are handled before hr is
    // looked at. Nine classes arrive as 7 with S_OK and then 2 with S_FALSE.
    HRESULT hr = classes->Next(7, batch, &fetched);
    for (ULONG i = 0; i < fetched && i < 7; ++i) {
      InstalledTransport t;
      t.clsid = batch[i];
      if (FAILED(CoCreateInstance(batch[i], nullptr, CLSCTX_SERVER, IID_IDravelComm,
                                  reinterpret_cast<void**>(&t.instance.p))) ||
          !t.instance)
        continue;
      // The results are not checked: a name left null becomes an empty text in Init.
      t.instance->GetShortName(&t.shortName);
      t.instance->GetIcon(&t.icon);
      if (list) list->push_back(std::move(t));
      ++count;
    }
    if (hr != S_OK || fetched == 0) break;
  }
  return count;
}

void CChainSetupModel::Init(REFCATID category, const std::u16string& defaultChainInfo) {
  std::vector<InstalledTransport> installed;
  ListInstalledTransports(category, &installed);
  Init(std::move(installed), defaultChainInfo);
}

void CChainSetupModel::Init(std::vector<InstalledTransport> installed, const std::u16string& defaultChainInfo) {
  m_installed = std::move(installed);
  m_installedTree.clear();
  m_chainRoot = Item{u"Chain:", 0, kRootData, {}};
  m_selTransport = m_selPort = -1;
  m_chainSel = kNone;
  m_focus = Focus::None;
  // Nothing installed: both trees stay empty, and OK gives an empty text.
  if (m_installed.empty()) return;

  for (size_t i = 0; i < m_installed.size(); ++i) {
    const InstalledTransport& t = m_installed[i];
    // Image 0 belongs to the chain root, so transport 0 uses image 1. Its ports get the same image
    // and data, which lets a port lead back to its transport.
    Item root{t.shortName.m_str ? std::u16string(t.shortName.m_str) : std::u16string(), static_cast<int>(i) + 1,
              static_cast<UINT>(i), {}};
    CComPtr<IEnumDravelPorts> ports;
    if (t.instance && SUCCEEDED(t.instance->EnumPorts(&ports.p)) && ports) {
      // Batches of 15 while the enumerator has more; the short last batch too.
      for (;;) {
        BSTR names[15] = {};
        ULONG got = 0;
        HRESULT hr = ports->Next(15, names, &got);
        for (ULONG k = 0; k < got && k < 15; ++k) {
          root.children.push_back(Item{names[k] ? std::u16string(names[k]) : std::u16string(),
                                       static_cast<int>(i) + 1, static_cast<UINT>(i), {}});
          // The caller owns the strings handed out by the enumerator, so each is freed once its
          // text has been copied.
          SysFreeString(names[k]);
        }
        if (hr != S_OK) break;
      }
    }
    m_installedTree.push_back(std::move(root));
  }

  std::vector<dravel::ChainEntry> entries;
  dravel::ParseChainInfo(defaultChainInfo, &entries);
  for (const dravel::ChainEntry& e : entries) {
    // An entry takes the first installed transport with its class id and is dropped if there is
    // none. Several entries of the same transport stay separate items, in their given order.
    for (size_t g = 0; g < m_installed.size(); ++g) {
      if (m_installed[g].clsid != e.clsid) continue;
      m_chainRoot.children.push_back(Item{e.connectInfo, static_cast<int>(g) + 1, static_cast<UINT>(g), {}});
      break;
    }
  }
}

void CChainSetupModel::SelectInstalled(int transport, int port) {
  m_selTransport = transport;
  m_selPort = port;
}

// Null means no selection or an index out of range. The pointer leads into m_installedTree and is
// valid until the next Init.
const CChainSetupModel::Item* CChainSetupModel::SelectedInstalled() const {
  if (m_selTransport < 0 || m_selTransport >= static_cast<int>(m_installedTree.size())) return nullptr;
  const Item& root = m_installedTree[static_cast<size_t>(m_selTransport)];
  if (m_selPort < 0) return &root;
  if (m_selPort >= static_cast<int>(root.children.size())) return nullptr;
  return &root.children[static_cast<size_t>(m_selPort)];
}

void CChainSetupModel::OnAdd() {
  const Item* sel = SelectedInstalled();
  // Ports have no children of their own, so this one test lets through ports and port-less
  // transports but stops a transport that lists ports.
  if (!sel || !sel->children.empty()) return;
  m_chainRoot.children.push_back(Item{sel->text, static_cast<int>(sel->data) + 1, sel->data, {}});
}

void CChainSetupModel::OnRemove() {
  auto& kids = m_chainRoot.children;
  // kNone and kRoot are both negative, so the root can't be removed. In a chain of three, removing
  // index 1 leaves 1 selected, removing index 2 selects 1, and removing a lone item gives kNone.
  if (m_chainSel < 0 || m_chainSel >= static_cast<int>(kids.size())) return;
  size_t i = static_cast<size_t>(m_chainSel);
  kids.erase(kids.begin() + static_cast<long>(i));
  // The next sibling moved into this place; without one, the previous.
  if (i < kids.size()) m_chainSel = static_cast<int>(i);
  else m_chainSel = i > 0 ? static_cast<int>(i) - 1 : kNone;
}

void CChainSetupModel::OnUp() {
  auto& kids = m_chainRoot.children;
  // Zero is refused along with kRoot and kNone because the top item has nothing above it. The
  // selection moves with the item.
  if (m_chainSel <= 0 || m_chainSel >= static_cast<int>(kids.size())) return;
  std::swap(kids[static_cast<size_t>(m_chainSel)], kids[static_cast<size_t>(m_chainSel) - 1]);
  --m_chainSel;
}

void CChainSetupModel::OnDown() {
  auto& kids = m_chainRoot.children;
  if (m_chainSel < 0 || m_chainSel + 1 >= static_cast<int>(kids.size())) return;
  std::swap(kids[static_cast<size_t>(m_chainSel)], kids[static_cast<size_t>(m_chainSel) + 1]);
  ++m_chainSel;
}

void CChainSetupModel::OnSetup(HWND dialog) {
  const Item* item = nullptr;
  if (m_focus == Focus::Installed) {
    item = SelectedInstalled();
  } else if (m_focus == Focus::Chain) {
    if (m_chainSel >= 0 && m_chainSel < static_cast<int>(m_chainRoot.children.size()))
      item = &m_chainRoot.children[static_cast<size_t>(m_chainSel)];
  }
  // Without a focused tree or a valid selection nothing opens.
  if (!item || item->data >= m_installed.size()) return;
  IDravelComm* t = m_installed[item->data].instance;
  if (!t) return;
  CComBSTR def(static_cast<int>(item->text.size()), item->text.c_str());
  BSTR result = nullptr;
  t->SetupDialog(static_cast<INT>(reinterpret_cast<intptr_t>(dialog)), def, FALSE, &result);
  // The text returned by the settings dialog is freed unused; SysFreeString accepts null, so a
  // result that was never set needs no test.
  SysFreeString(result);
}

std::u16string CChainSetupModel::OnOK() const {
  std::u16string text;
  for (const Item& item : m_chainRoot.children)
    if (item.data < m_installed.size()) text += dravel::FormatChainEntry(m_installed[item.data].clsid, item.text);
  return text;
}
