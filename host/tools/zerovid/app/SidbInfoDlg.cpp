/*
 * Subclasses the address edit and sets its mask before the base class shows the stored address
 * there.
 */
#include "app/SidbInfoDlg.h"

void CSIDBInfoDlg::OnInitLogic() {
  m_wndIpAddress.SubclassDlgItem(CSidbInfoLogic::IDC_IP_ADDRESS, this);
  m_wndIpAddress.EnableMask("AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA",
                            "__:__:__:__:__:__:__:__:__:__:__:__:__:__:__:__", '_', "abcdefABCDEF0123456789");
  CSetupDialog::OnInitLogic();
}
