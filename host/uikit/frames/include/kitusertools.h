// The application's user tools manager, as far as the dialogs use it: the
// one process-wide manager and the running of a tool by its command. The
// tools themselves, their editing and saved state arrive with the frames
// work.
#pragma once

#include <mfc.h>

class CKitUserToolsManager : public CObject {
 public:
  // The tools own the commands uiCmdFirst .. uiCmdLast.
  CKitUserToolsManager(UINT uiCmdFirst, UINT uiCmdLast);
  ~CKitUserToolsManager() override;
  CKitUserToolsManager(const CKitUserToolsManager&) = delete;
  CKitUserToolsManager& operator=(const CKitUserToolsManager&) = delete;

  BOOL IsUserToolCmd(UINT uiCmdId) const { return uiCmdId >= m_uiCmdFirst && uiCmdId <= m_uiCmdLast; }
  // Runs the tool of the command; FALSE when no tool has it.
  virtual BOOL InvokeTool(UINT uiCmdId);

  const UINT m_uiCmdFirst;
  const UINT m_uiCmdLast;
};

// The manager, or null when the application has none.
extern CKitUserToolsManager* g_pUserToolsManager;
