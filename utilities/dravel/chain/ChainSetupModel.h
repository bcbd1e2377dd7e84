// The logic of the chain setup dialog (dialog 102 of DravelChain): the list
// of installed transports with their ports, the chain being built, and the
// buttons' operations. The dialog window shows the two lists as trees.
#pragma once

#include <DravelInterfaces.h>

#include <com.h>

#include <string>
#include <vector>

// One installed transport: a class of TransportCategory that could be created.
struct InstalledTransport {
  CLSID clsid{};
  CComBSTR shortName;
  CComPtr<IDravelComm> instance;
  INT icon = 0;
};

// Creates every class of the category as IDravelComm (the serial transport's
// server starts for it) and keeps those that could be created, in the order
// the category lists them; returns how many.
size_t ListInstalledTransports(REFCATID category, std::vector<InstalledTransport>* list);

class CChainSetupModel {
 public:
  static constexpr UINT kRootData = 0xffff;  // item data of the chain root "Chain:"

  struct Item {
    std::u16string text;
    int image = 0;
    UINT data = 0;  // installed-list index
    std::vector<Item> children;
  };
  // Which tree had the focus last.
  enum class Focus { None, Installed, Chain };
  // Selection in the chain tree: kNone, kRoot, or a child index.
  static constexpr int kNone = -2;
  static constexpr int kRoot = -1;

  // Fills both trees for the category: the installed transports (each with
  // its ports) and the chain given by the default text, of which only
  // entries of installed transports are kept.
  void Init(REFCATID category, const std::u16string& defaultChainInfo);
  // The same from a list made elsewhere.
  void Init(std::vector<InstalledTransport> installed, const std::u16string& defaultChainInfo);

  const std::vector<InstalledTransport>& Installed() const { return m_installed; }
  const std::vector<Item>& InstalledTree() const { return m_installedTree; }
  const Item& ChainRoot() const { return m_chainRoot; }

  // Selections: an installed item is (transport, port index or -1 for the transport itself).
  void SelectInstalled(int transport, int port = -1);
  void SelectChain(int index) { m_chainSel = index; }
  int ChainSelection() const { return m_chainSel; }
  void SetFocus(Focus f) { m_focus = f; }

  // ">>" (or a double-click in the installed tree): a port item, or a
  // transport that lists no ports, joins the end of the chain.
  void OnAdd();
  // "<<": the selected chain item leaves; its next sibling (else previous) is selected.
  void OnRemove();
  void OnUp();
  void OnDown();
  // "Setup...": the selected item of the tree focused last opens its
  // transport's own settings dialog; the tree does not change.
  void OnSetup(HWND dialog);
  // OK: the chain as text, top item first (the bottom of the stack).
  std::u16string OnOK() const;

 private:
  const Item* SelectedInstalled() const;

  std::vector<InstalledTransport> m_installed;
  std::vector<Item> m_installedTree;
  Item m_chainRoot;
  int m_selTransport = -1;
  int m_selPort = -1;
  int m_chainSel = kNone;
  Focus m_focus = Focus::None;
};
