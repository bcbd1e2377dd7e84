// The G3 MAC Settings (1173) and G3 ADP Settings (1174) dialogs. Both work
// on the G3 attribute objects: the form loads from them, an Apply writes the
// form back into them and sends the writable attributes of its half (MAC:
// ids above 30; ADP: ids up to 30) with SET_MAC_PIB, then asks the device
// for every attribute again. The device's answer updates the attribute
// objects first and then reaches the dialog as a MAC PIB reply.
//
// Reading the form checks each edit as the platform's data exchange does,
// in table order, and stops at the first failure with the platform's
// message and the focus in that edit. Apply and OK refuse while a field
// fails, so nothing half-checked is stored or sent.
#pragma once

#include <vector>

#include "settings/SettingsLogic.h"

class G3_MAC_PIB;

enum class G3FieldKind {
  Integer,    // a 32-bit signed number with a range
  Unsigned64, // an unsigned 64-bit number without a range
  Check,      // a check box: 1 exactly when the attribute holds 1
  Text,       // a text tied to no attribute
};

struct G3FormField {
  int controlId;
  DWORD attributeId;  // 0 for none
  G3FieldKind kind;
  long long minimum;
  long long maximum;
  bool enabled;
  // Bounds taken from another field's current value (its index), -1: none.
  int minimumFrom = -1;
  int maximumFrom = -1;
};

class CG3SettingsLogic : public CSettingsDialogLogic {
 public:
  // Refresh asks the device and returns; the form changes when the answer
  // arrives.
  void OnRefresh() override;
  void OnInitDialog();
  // Each form's Apply: the form into the attributes, then its half of them
  // to the device; false when a field fails its check (nothing is stored or
  // sent).
  bool OnApply() override = 0;
  // Closes only after a successful Apply.
  void OnOK() override;
  // Every edit change (and check box click): reads the form with its
  // checks; enables Apply when the fields differ from the snapshot.
  void OnFieldChanged();
  // A MAC PIB reply: the attribute objects hold the device's answer (the
  // records are not read here). Without unapplied edits the form takes it
  // silently; with them, the user is asked first.
  void OnMacPibReply(std::span<const BYTE> records) override;

  bool IsChanged() const { return m_values != m_snapshot || m_text != m_snapshotText; }
  const std::vector<G3FormField>& GetFields() const { return m_fields; }
  // The field of a control (integer fields as their 32-bit value).
  long long GetValue(int controlId) const;

 protected:
  CG3SettingsLogic(IMainFrame& frame, IDialogHost& host, int nApplyId, std::vector<G3FormField> fields,
                   bool adpHalf, DWORD dwSettleMilliseconds);

  // The checks of the platform's data exchange; false at the first failing
  // field (message shown, focus set).
  bool ReadForm();
  void ShowFields();
  void TakeSnapshot();
  void LoadFromAttributes();
  void StoreToAttributes();
  // The form read, checked and stored into the attributes, and the snapshot
  // taken; false at a field that fails its check.
  bool StoreForm();
  // SET_MAC_PIB of the form's writable attributes (its half of the table),
  // then, after the device's status answer, every attribute read again.
  void SendFormPibs();

 private:
  std::vector<G3FormField> m_fields;
  bool m_bAdpHalf;
  DWORD m_dwSettle;
  std::vector<long long> m_values;
  std::vector<long long> m_snapshot;
  // The text field (the ADP form's tone mask); no attribute fills it.
  std::string m_text;
  std::string m_snapshotText;
};

class CG3MacSettingsLogic : public CG3SettingsLogic {
 public:
  enum { IDD = 1173 };
  enum {
    IDC_APPLY = 1184,
    IDC_REFRESH = 1185,
    IDC_PAN_ID = 1109,
    IDC_PAN_COORD_EXT_ADDRESS = 1088,
    IDC_PAN_COORD_SHORT_ADDRESS = 1089,
    IDC_MAC_SHORT_ADDRESS = 1090,
    IDC_MAC_DSN = 1091,
    IDC_MAC_COORD_EXT_ADDRESS = 1093,
    IDC_MAC_COORD_SHORT_ADDRESS = 1094,
    IDC_MAC_BEACON_SEQUENCE = 1097,
    IDC_MAX_CSMA_BACKOFFS = 1098,
    IDC_MIN_BACKOFF_EXPONENT = 1099,
    IDC_MAX_BACKOFF_EXPONENT = 1101,
    IDC_PROMISCUOUS_MODE = 1187,
    IDC_MAX_FRAME_RETRIES = 1102,
    IDC_HIGH_PRIORITY_WINDOW = 1103,
  };
  CG3MacSettingsLogic(IMainFrame& frame, IDialogHost& host);

  bool OnApply() override;
  // The writable MAC attributes (ids above 30) to the device.
  void SendMacPibs() { SendFormPibs(); }
};

class CG3AdpSettingsLogic : public CG3SettingsLogic {
 public:
  enum { IDD = 1174 };
  enum {
    IDC_APPLY = 1190,
    IDC_REFRESH = 1191,  // "Refreash"
    IDC_BROADCAST_LOG_TTL = 1109,
    IDC_DISCOVERY_ATTEMPTS_SPEED = 1088,
    IDC_PAN_CONFLICT_WAIT = 1096,
    IDC_MAX_PAN_CONFLICT_COUNT = 1192,
    IDC_ACTIVE_SCAN_DURATION = 1165,
    IDC_TONE_MASK = 1144,  // disabled, never filled
    IDC_MAX_HOPS = 1146,
    IDC_NET_TRAVERSAL_TIME = 1193,
    IDC_RREQ_TABLE_TTL = 1148,
    IDC_KR = 1194,
    IDC_KM = 1195,
    IDC_KC = 1154,
    IDC_KQ = 1196,
    IDC_KH = 1162,
    IDC_RREQ_WAIT = 1197,
    IDC_RREQ_RETRIES = 1198,
    IDC_WEAK_LQI = 1199,
    IDC_KRT = 1200,
    IDC_SPY_MODE = 1201,
  };
  CG3AdpSettingsLogic(IMainFrame& frame, IDialogHost& host);

  bool OnApply() override;
  // The writable ADP attributes (ids up to 30) to the device.
  void SendAdpNibs() { SendFormPibs(); }
};
