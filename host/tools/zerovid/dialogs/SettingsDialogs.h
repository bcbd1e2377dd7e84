// The windows of the five settings dialogs, all modal: MAC Settings (187),
// G3 MAC Settings (1173), G3 ADP Settings (1174), System Configuration
// (1172) and PHY Parameters (11). The frame owns one of each for its whole
// life; the logic (settings/) keeps the form between two showings.
#pragma once

#include "dialogs/LogicDialog.h"
#include "settings/G3Settings.h"
#include "settings/PhyParamsDialog.h"
#include "settings/PrimeMacSettings.h"
#include "settings/SystemConfig.h"

// What the five share: the logic hears when the window is shown (a reply
// over a visible form with unapplied edits asks first); Apply, Refresh, OK
// and Cancel go to the logic, which ends the dialog only when it may; the
// logic reads the device's replies while the window exists.
class CSettingsDialog : public CLogicDialog {
 protected:
  CSettingsDialog(UINT nIDTemplate, IMainFrame& frame, int nRefreshId)
      : CLogicDialog(nIDTemplate, frame), m_nRefreshId(nRefreshId) {}
  void BindSettings(CSettingsDialogLogic* pLogic) {
    m_pSettings = pLogic;
    BindLogic(pLogic);
  }
  BOOL OnControl(int nID, int nCode) final;
  // A notification of one of the form's own controls.
  virtual BOOL OnFormControl(int nID, int nCode) = 0;
  void OnOK() override { m_pSettings->OnOK(); }
  void OnCancel() override { m_pSettings->OnCancel(); }
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  CSettingsDialogLogic* m_pSettings = nullptr;
  int m_nRefreshId;
};

class CMACSettings : public CSettingsDialog {
 public:
  enum { IDD = CMACSettingsLogic::IDD };
  explicit CMACSettings(IMainFrame& frame);
  CMACSettingsLogic& Logic() { return m_logic; }

 protected:
  void OnInitLogic() override { m_logic.OnInitDialog(); }
  BOOL OnFormControl(int nID, int nCode) override;

 private:
  CMACSettingsLogic m_logic;
};

// The G3 MAC and ADP dialogs differ only in their template and fields.
template <class Logic>
class CG3SettingsDialog : public CSettingsDialog {
 public:
  enum { IDD = Logic::IDD };
  explicit CG3SettingsDialog(IMainFrame& frame)
      : CSettingsDialog(IDD, frame, Logic::IDC_REFRESH), m_logic(frame, *this) {
    BindSettings(&m_logic);
  }
  Logic& GetLogic() { return m_logic; }

 protected:
  void OnInitLogic() override { m_logic.OnInitDialog(); }
  // Every edit change and check box click of the form's fields.
  BOOL OnFormControl(int nID, int nCode) override {
    for (const G3FormField& f : m_logic.GetFields()) {
      if (f.controlId != nID) continue;
      const bool check = f.kind == G3FieldKind::Check;
      if ((check && nCode == BN_CLICKED) || (!check && nCode == EN_CHANGE)) {
        m_logic.OnFieldChanged();
        return TRUE;
      }
    }
    return FALSE;
  }

 private:
  Logic m_logic;
};

using CG3_MAC_Settings = CG3SettingsDialog<CG3MacSettingsLogic>;
using G3_ADP_Settings = CG3SettingsDialog<CG3AdpSettingsLogic>;

// The window reads the system information replies itself: after the logic
// has taken one, the revision's box fits its new text.
class CSystemConfig : public CSettingsDialog, public IReplyReader {
 public:
  enum { IDD = CSystemConfigLogic::IDD };
  explicit CSystemConfig(IMainFrame& frame);
  CSystemConfigLogic& Logic() { return m_logic; }

 protected:
  void OnInitLogic() override;
  BOOL OnFormControl(int nID, int nCode) override;
  void OnSystemInfoReply(std::span<const BYTE> data) override;

 private:
  // The row of the firmware version and the hardware revision: the
  // revision's box widens to the left for its text, as far as the firmware
  // version's box can spare, the label between them moving with it.
  void FitRevisionBox();

  CSystemConfigLogic m_logic;
  // The row's boxes and label as the template places them (client
  // coordinates); each fit starts from them.
  RECT m_rcFirmware{}, m_rcRevisionLabel{}, m_rcRevision{};
};

class CPhyParamsDlg : public CSettingsDialog {
 public:
  enum { IDD = CPhyParamsLogic::IDD };
  explicit CPhyParamsDlg(IMainFrame& frame);
  CPhyParamsLogic& Logic() { return m_logic; }

 protected:
  void OnInitLogic() override;
  BOOL OnFormControl(int nID, int nCode) override;

 private:
  CPhyParamsLogic m_logic;
};
