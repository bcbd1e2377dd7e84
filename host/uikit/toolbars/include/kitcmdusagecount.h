// The command usage counter: how often each command was used, so that menus
// can fold away the commands that are rarely used. The toolbars keep the
// program's one counter (CCmdUsageCount::Get): what the menus count is what
// the toolbars' parameters save and load ("CommandsUsage") and what the
// Options page resets.
#pragma once

#include <mfc.h>

class CCmdUsageCount : public CObject {
 public:
  CCmdUsageCount() : m_CmdUsage(10) {}
  ~CCmdUsageCount() override = default;
  CCmdUsageCount(const CCmdUsageCount&) = delete;
  CCmdUsageCount& operator=(const CCmdUsageCount&) = delete;

  // The program's counter: the toolbars' own, made on first use and kept to
  // the program's end.
  static CCmdUsageCount& Get();

  // The total (32 bits) and the command-to-count map. Loading replaces the
  // total and adds the stored entries.
  void Serialize(CArchive& ar) override;

  // Counts one use; never while toolbars are being customized, nor for 0,
  // -1, basic or system commands.
  virtual void AddCmd(UINT uiCmd);
  // Forgets every use counted.
  virtual void Reset();
  UINT GetCount(UINT uiCmd) const;
  // Used strictly more often than the threshold percentage of all uses.
  virtual BOOL IsFrequentlyUsedCmd(UINT uiCmd) const;
  // Whether enough uses were counted to tell rare commands from frequent ones.
  virtual BOOL HasEnoughInformation() const { return m_nTotalUsage >= m_nStartCount; }
  // A percentage below 100 is taken with the start count; otherwise FALSE.
  virtual BOOL SetOptions(UINT nStartCount, UINT nMinUsagePercentage);
  UINT GetTotal() const { return m_nTotalUsage; }

 protected:
  CMap<UINT, UINT, UINT, UINT> m_CmdUsage;
  UINT m_nTotalUsage = 0;

  static UINT m_nStartCount;
  static UINT m_nMinUsagePercentage;
};
