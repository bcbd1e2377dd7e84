// The SIDB Information set-up window: its address edit takes sixteen
// two-digit hexadecimal bytes between colons.
#pragma once

#include "app/SetupDialogs.h"
#include "kitmaskedit.h"

class CSIDBInfoDlg : public CSetupDialog<CSidbInfoLogic, 168> {
 public:
  using CSetupDialog::CSetupDialog;

  CKitMaskEdit m_wndIpAddress;

 protected:
  void OnInitLogic() override;
};
