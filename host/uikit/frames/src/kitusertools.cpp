// The user tools manager's registration.
#include "kitusertools.h"

#include <win/assert.h>

CKitUserToolsManager* g_pUserToolsManager = nullptr;

CKitUserToolsManager::CKitUserToolsManager(UINT uiCmdFirst, UINT uiCmdLast)
    : m_uiCmdFirst(uiCmdFirst), m_uiCmdLast(uiCmdLast) {
  NV_ASSERT(g_pUserToolsManager == nullptr, "one user tools manager per application");
  g_pUserToolsManager = this;
}

CKitUserToolsManager::~CKitUserToolsManager() {
  if (g_pUserToolsManager == this) g_pUserToolsManager = nullptr;
}

BOOL CKitUserToolsManager::InvokeTool(UINT) { return FALSE; }
