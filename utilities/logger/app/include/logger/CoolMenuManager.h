// CCoolMenuManager, the part that decides what the frame's pop-up menus
// show: the toolbar image of each command (the first toolbar that shows a
// command gives its image), the accelerator keys of each command at the
// item's right, the items turned owner-drawn while their pop-up is open and
// given back when the menu closes, and the mnemonics of owner-drawn items.
#pragma once

#include <mfc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logger/SubclassWnd.h"

// The item data of a converted menu item.
struct OwnerDrawItemData {
  std::string text;  // the item's text before conversion (with its keys)
  UINT type = 0;
  int image = -1;
  bool inUse = false;
};

class CCoolMenuManager : public CSubclassWnd {
 public:
  enum KeyTexts { kNoKeys = 0, kReplaceKeys = 1, kAddKeys = 2 };

  CCoolMenuManager();
  ~CCoolMenuManager() override;
  CCoolMenuManager(const CCoolMenuManager&) = delete;
  CCoolMenuManager& operator=(const CCoolMenuManager&) = delete;

  // The images of a toolbar resource (its bitmap of the same id); false when
  // either is missing or the image size differs from the first toolbar's.
  bool AddToolbarImages(UINT id);
  void AddToolbarImagesList(const UINT* ids, int count);
  // After a colour change: every toolbar loaded again.
  void ReloadImages();
  // The images, their map and size, the loaded toolbars, the menu font and
  // the indexed accelerators go.
  void ReleaseResources();
  int ImageOf(UINT command) const;
  CImageList& Images() { return m_images; }
  CSize ImageSize() const { return m_imageSize; }

  // The accelerator entries of the table, by command.
  void IndexAccelerators(HACCEL table);
  // The text with the command's keys after a tab, by the key-text mode.
  std::string AppendKeyText(std::string text, UINT command) const;

  // Turns the menu's items owner-drawn (convert) or back to text items.
  void SetOwnerDraw(HMENU menu, bool systemMenu, bool convert);
  // WM_INITMENUPOPUP: the frame's accelerators indexed, the items converted.
  void OnPopupInit(HMENU menu, bool systemMenu, HACCEL frameAccelerators);
  // WM_MENUSELECT: when the menu closes every converted menu is given back.
  void OnMenuSelection(UINT flags, HMENU menu);
  // WM_MENUCHAR over the owner-drawn items: 0, or execute (high word 2) one
  // item, or select (high word 3) the next of several.
  LRESULT OnMnemonic(char key, HMENU menu) const;
  // The record of an item's data, when the data is one of ours in use.
  OwnerDrawItemData* Record(ULONG_PTR data) const;

  // Owner-drawn menu items of ours: their size and their drawing. False
  // for items that are not ours (left to the usual handling).
  bool MeasureMenuItem(MEASUREITEMSTRUCT* mis);
  bool PaintMenuItem(const DRAWITEMSTRUCT* dis);
  // The parts of an item's drawing.
  void PaintItemText(HDC dc, RECT rect, const std::string& text, COLORREF color);
  // The check mark of an item without an image, in a sunken button: on the
  // menu colour when selected, else on the checked pattern; a radio item
  // gets a dot.
  void PaintCheckBox(HDC dc, const RECT& button, bool selected, bool radio);
  static void FillCheckedPattern(HDC dc, const RECT& rect);
  // The radio item's mark: a black dot centred in the button.
  static void PaintRadioMark(HDC dc, const RECT& button);
  void PaintDisabledImage(HDC dc, int image, int x, int y);
  CSize ButtonSize() const { return CSize(m_imageSize.cx + 4, m_imageSize.cy + 4); }

  // Hooks the frame's window: its pop-up menus are drawn from then on, with
  // the frame's accelerators as key texts.
  BOOL AttachToFrame(CFrameWnd* frame);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_keyTexts = kAddKeys;
  bool m_showImages = true;
  bool m_disabledDraw = false;   // the system's disabled-state drawing instead of the embossed one
  bool m_disabledColor = false;  // the embossed drawing starts from a colour copy

 private:
  struct Key {
    BYTE flags;
    WORD key;
  };
  OwnerDrawItemData* TakeRecord();
  void GiveBack(OwnerDrawItemData* record);
  static std::string KeyName(const Key& key);
  HFONT MenuFont();
  CFont m_font;

  std::vector<UINT> m_loaded;
  CImageList m_images;
  CSize m_imageSize{0, 0};
  std::map<UINT, int> m_imageOf;
  std::map<UINT, std::vector<Key>> m_keysOf;  // last table entry first
  HACCEL m_indexed = nullptr;
  std::vector<HMENU> m_converted;
  std::vector<std::unique_ptr<OwnerDrawItemData>> m_pool;
};
