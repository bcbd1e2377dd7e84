/*
 * Keeps a use count per command and a running total, which are stored, loaded and reset together.
 * AddCmd raises both, leaving out basic and system commands and anything done in customize mode.
 * IsFrequentlyUsedCmd weighs a command's share of the total against a percentage limit that all
 * instances share.
 */
#include "kitcmdusagecount.h"

#include "kittoolbar.h"

UINT CCmdUsageCount::m_nStartCount = 0;
UINT CCmdUsageCount::m_nMinUsagePercentage = 5;

CCmdUsageCount& CCmdUsageCount::Get() {
  // Never destroyed: the toolbars still count and save while statics go at exit.
  static CCmdUsageCount* own = new CCmdUsageCount;
  return *own;
}

void CCmdUsageCount::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_nTotalUsage);
  } else {
    DWORD total = 0;
    ar >> total;
    m_nTotalUsage = total;
  }
  m_CmdUsage.Serialize(ar);
}

void CCmdUsageCount::AddCmd(UINT uiCmd) {
  if (CKitToolBar::GetCustomizeModeFlag() || uiCmd == 0 || uiCmd == (UINT)-1 || CKitToolBar::IsBasicCommand(uiCmd) ||
      CKitToolBar::IsSystemCommand(uiCmd))
    return;
  UINT count = 0;
  m_CmdUsage.Lookup(uiCmd, count);
  m_CmdUsage.SetAt(uiCmd, count + 1);
  ++m_nTotalUsage;
}

void CCmdUsageCount::Reset() {
  m_CmdUsage.RemoveAll();
  m_nTotalUsage = 0;
}

UINT CCmdUsageCount::GetCount(UINT uiCmd) const {
  UINT count = 0;
  m_CmdUsage.Lookup(uiCmd, count);
  return count;
}

BOOL CCmdUsageCount::IsFrequentlyUsedCmd(UINT uiCmd) const {
  if (m_nTotalUsage == 0) return FALSE;
  // The division drops fractions and the test is strict: with a limit of 5, 6 uses of 100 pass,
  // but 59 of 1000 give 5 and fail.
  return GetCount(uiCmd) * 100 / m_nTotalUsage > m_nMinUsagePercentage;
}

BOOL CCmdUsageCount::SetOptions(UINT nStartCount, UINT nMinUsagePercentage) {
  if (nMinUsagePercentage >= 100) return FALSE;
  m_nStartCount = nStartCount;
  m_nMinUsagePercentage = nMinUsagePercentage;
  return TRUE;
}
