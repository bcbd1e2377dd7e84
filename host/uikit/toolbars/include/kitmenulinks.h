// What the menus ask of the tear-off manager, which lives with the frames:
// counting the ids of torn-off bars in and out of use and carrying an id in
// a sub-menu's caption. The frames fill where the application's manager is
// found (KitToolbarsNeeds); tests put a fake in its place. Without one, ids
// are neither counted nor encoded.
#pragma once

#include <mfc.h>

#include "kitcontextmenulink.h"

class CDocTemplate;
class CKitPopupMenu;

// The customization sheet's Menu page as the menus reach it while it is
// open: the menu bar asks it to show the template's menu again after the
// bar went back to its resources, and a popup opened for editing a context
// menu tells it that it closed.
class CKitMenuPageLink {
 public:
  virtual ~CKitMenuPageLink() = default;
  // pTemplate null: the default menu. FALSE when the page lists no such menu.
  virtual BOOL SelectMenu(CDocTemplate* pTemplate, BOOL bStorePrevious) = 0;
  virtual void CloseContextMenu(CKitPopupMenu* pMenu) = 0;
};

class CKitTearOffLink {
 public:
  virtual ~CKitTearOffLink() = default;
  virtual void SetInUse(UINT uiCmdId, BOOL bUse = TRUE) = 0;
  // The id is one of the manager's own, handed out for torn-off bars.
  virtual BOOL IsTearOffId(UINT uiCmdId) const = 0;
  // The id a caption carries (the caption is cut to its text), else 0 and
  // the caption stays as it is.
  virtual UINT ParseTearOffCaption(CString& str) = 0;
  // Writes the caption that carries the id.
  virtual void BuildTearOffCaption(UINT uiID, CString& str) = 0;
  // With a menu: gives the tear-off items of its tree their ids; with null:
  // forgets the ids in use.
  virtual void SetupTearOffMenus(HMENU hMenu) = 0;
  virtual void Reset(HMENU hMenu) = 0;

  // The application's tear-off manager, null while it has none.
  static CKitTearOffLink* Get();
};

// The user-defined tools as the menus reach them: the frames' tools manager
// answers while the application has one.
class CKitUserToolsLink {
 public:
  virtual ~CKitUserToolsLink() = default;
  // The menu command the tools take the place of, 0 for none.
  virtual UINT GetToolsEntryCmd() const = 0;
  // The tools' commands and menu labels, in their order.
  virtual void GetTools(CArray<UINT, UINT>& commands, CStringArray& labels) const = 0;
  virtual BOOL IsUserToolCmd(UINT uiCmdId) const = 0;
  // TRUE when the command was a tool and ran.
  virtual BOOL InvokeTool(UINT uiCmdId) = 0;
  // The icon of the command's tool (its program's), centred in the
  // rectangle; FALSE, with nothing drawn, when no tool has the command.
  virtual BOOL DrawToolIcon(UINT uiCmdId, CDC* pDC, const CRect& rectImage) const = 0;
  // Puts the icon of the command's tool on the clipboard; FALSE when no
  // tool has the command or the clipboard refused it.
  virtual BOOL CopyToolIcon(UINT uiCmdId) = 0;

  // Null while the application has no tools manager (the frames fill where
  // it is found, KitToolbarsNeeds::userToolsManager).
  static CKitUserToolsLink* Get();
};

