// The MAC Settings dialog (187): the MAC attributes of a PRIME modem (the
// frame opens it for every device type but G3). The form reads with
// GET_MAC_PIB and writes the changed attributes, one byte each, with
// SET_MAC_PIB; the reply comes back from the view's MAC PIB handler, which
// has shown it in the MAC PIB pane first.
#pragma once

#include <array>

#include "settings/SettingsLogic.h"

class CMACSettingsLogic : public CSettingsDialogLogic {
 public:
  enum { IDD = 187 };
  enum {
    IDC_APPLY = 3,
    IDC_REFRESH = 4,
    IDC_MIN_SWITCH_SEARCH_TIME = 1130,
    IDC_MAX_PROMOTION_PDU = 1134,
    IDC_PROMOTION_PDU_TX_PERIOD = 1136,
    IDC_BEACONS_PER_FRAME = 1138,  // hidden
    IDC_SCP_MAX_TX_ATTEMPTS = 1140,
    IDC_CTL_RETX_TIMER = 1143,
    IDC_MAX_CTL_RETX = 1123,
    IDC_ACTION_CONN_CLOSE = 1202,  // check box
    IDC_ACTION_REG_REJECT = 1132,  // disabled
    IDC_ACTION_PRO_REJECT = 1133,  // disabled
    IDC_ACTION_UNREGISTER = 1203,  // check box
    IDC_ACTION_TX_DATA = 1137,     // disabled, never sent
  };
  static constexpr size_t kFieldCount = 11;

  // One form field: its control, attribute (0 = none) and the range Apply
  // requires (min > max = none).
  struct Field {
    int controlId;
    bool checkBox;
    WORD attributeId;
    int minimum;
    int maximum;
    DWORD defaultValue;
  };
  static const std::array<Field, kFieldCount>& GetFields();

  CMACSettingsLogic(IMainFrame& frame, IDialogHost& host);

  void OnInitDialog();
  // Asks for the six timing attributes; the form changes when they arrive.
  void OnRefresh() override;
  // false when a range check failed: the focus is in that edit and nothing
  // was sent.
  bool OnApply() override;
  // Closes only when Apply went through, so a refused value is not lost.
  void OnOK() override;
  // Every edit change and check box click.
  void UpdateApplyState();
  // A MAC PIB reply's attribute records (after its status word) into the
  // form: 1 when the user chose to keep unapplied edits instead, else 0.
  int TakeMacPibReply(std::span<const BYTE> records);
  void OnMacPibReply(std::span<const BYTE> records) override { TakeMacPibReply(records); }

  bool IsChanged() const { return m_fields != m_snapshot; }
  DWORD GetField(size_t index) const { return m_fields.at(index); }

 private:
  void ReadForm();
  void ShowFields();
  void TakeSnapshot();
  // The field's edit, its first line read as a number, within the field's
  // range; otherwise the range is shown, the focus goes to the edit and the
  // answer is false.
  bool CheckEditRange(const Field& field);
  void SendMacPibs();

  std::array<DWORD, kFieldCount> m_fields{};
  std::array<DWORD, kFieldCount> m_snapshot{};
  DWORD m_txData = 0;
};
