// The command usage counter: how often each command was used, so that menus
// can fold away the commands that are rarely used. The framework's install
// (KitInstall) makes the program's one counter and installs it as the
// toolbars' counter (CKitCommandUsageLink).
#pragma once

#include <mfc.h>

#include "kittoolbarlinks.h"

class CCmdUsageCount : public CObject, public CKitCommandUsageLink {
 public:
  CCmdUsageCount() : m_CmdUsage(10) {}
  ~CCmdUsageCount() override = default;
  CCmdUsageCount(const CCmdUsageCount&) = delete;
  CCmdUsageCount& operator=(const CCmdUsageCount&) = delete;

  // The total (32 bits) and the command-to-count map. Loading replaces the
  // total and adds the stored entries.
  void Serialize(CArchive& ar) override;

  // Counts one use; never while toolbars are being customized, nor for 0,
  // -1, basic or system commands.
  void AddCmd(UINT uiCmd) override;
  void Reset() override;
  UINT GetCount(UINT uiCmd) const;
  // Used strictly more often than the threshold percentage of all uses.
  BOOL IsFrequentlyUsedCmd(UINT uiCmd) const override;
  BOOL HasEnoughInformation() const override { return m_nTotalUsage >= m_nStartCount; }
  // A percentage below 100 is taken with the start count; otherwise FALSE.
  BOOL SetOptions(UINT nStartCount, UINT nMinUsagePercentage) override;
  UINT GetTotal() const { return m_nTotalUsage; }

 protected:
  CMap<UINT, UINT, UINT, UINT> m_CmdUsage;
  UINT m_nTotalUsage = 0;

  static UINT m_nStartCount;
  static UINT m_nMinUsagePercentage;
};
