/*
 * Keeps a form of MAC attributes in step with a PRIME modem through one table of fields, which
 * drives reading, showing, checking, sending and reply matching. Edits go from the controls into
 * m_fields and are compared with m_snapshot, and the differences go out as attribute records. A
 * refresh returns at once, and its answer comes back later through TakeMacPibReply, which merges
 * it into the form and takes a new snapshot. The snapshot must be taken after sending, because it
 * decides what counts as changed.
 */
#include "settings/PrimeMacSettings.h"

#include <algorithm>

#include "model/Text.h"
#include "protocol/TlvAttribute.h"

namespace {

constexpr const char kReplyQuestion[] = "MAC Settings received from the device, do you want to update the form?";

// Field positions with a rule of their own when sending.
constexpr size_t kConnClose = 7;
// These positions index the table in GetFields, so moving a row there means changing them too.
constexpr size_t kUnregister = 10;
// The edits Apply checks, in order: the first seven fields.
constexpr size_t kRangeChecked = 7;

}  // namespace

// The row order carries meaning: the first seven rows are range checked, and rows 7 and 10 are the
// action check boxes. Attribute 0 keeps the beacons row out of both sending and reply matching,
// though its hidden edit is still range checked.
const std::array<CMACSettingsLogic::Field, CMACSettingsLogic::kFieldCount>& CMACSettingsLogic::GetFields() {
  static const std::array<Field, kFieldCount> kFields = {{
      {IDC_MIN_SWITCH_SEARCH_TIME, false, 0x10, 16, 32, 24},
      {IDC_MAX_PROMOTION_PDU, false, 0x11, 1, 4, 2},
      {IDC_PROMOTION_PDU_TX_PERIOD, false, 0x12, 2, 8, 5},
      {IDC_BEACONS_PER_FRAME, false, 0, 1, 5, 5},
      {IDC_SCP_MAX_TX_ATTEMPTS, false, 0x14, 2, 5, 5},
      {IDC_CTL_RETX_TIMER, false, 0x15, 2, 20, 15},
      {IDC_MAX_CTL_RETX, false, 0x18, 3, 5, 3},
      {IDC_ACTION_CONN_CLOSE, true, 0x61, 1, 0, 0},
      {IDC_ACTION_REG_REJECT, false, 0x60, 1, 0, 0},
      {IDC_ACTION_PRO_REJECT, false, 0x62, 1, 0, 0},
      {IDC_ACTION_UNREGISTER, true, 0x64, 1, 0, 0},
  }};
  return kFields;
}

CMACSettingsLogic::CMACSettingsLogic(IMainFrame& frame, IDialogHost& host)
    : CSettingsDialogLogic(frame, host, IDC_APPLY) {
  for (size_t i = 0; i < kFieldCount; ++i) m_fields[i] = GetFields()[i].defaultValue;
  m_snapshot = m_fields;
}

void CMACSettingsLogic::OnInitDialog() {
  ShowFields();
  EnableApply(false);
  m_controls.Enable(IDC_ACTION_CONN_CLOSE, true);
  m_controls.Enable(IDC_ACTION_UNREGISTER, true);
  // Display only.
  m_controls.Enable(IDC_ACTION_REG_REJECT, false);
  m_controls.Enable(IDC_ACTION_PRO_REJECT, false);
  m_controls.Enable(IDC_ACTION_TX_DATA, false);
  m_controls.Show(IDC_BEACONS_PER_FRAME, false);
  TakeSnapshot();
  OnRefresh();
}

// Asks for six attributes only, so the action fields keep their present values unless a reply
// names them.
void CMACSettingsLogic::OnRefresh() {
  std::vector<BYTE> payload;
  for (WORD id : {0x10, 0x11, 0x12, 0x14, 0x15, 0x18}) AppendWord(payload, id);
  const CHostMessage message = CHostMessage::MakeCrc(GetMacPibMsg(), payload);
  if (message.IsEmpty()) {
    MessageBox("Out of memory!", MB_ICONERROR);
    return;
  }
  SendToDevice(message);
}

void CMACSettingsLogic::ReadForm() {
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& f = GetFields()[i];
    m_fields[i] = f.checkBox ? static_cast<DWORD>(m_controls.GetCheck(f.controlId))
                             : ParseNumber(FirstLine(m_controls.GetText(f.controlId)));
  }
  m_txData = ParseNumber(FirstLine(m_controls.GetText(IDC_ACTION_TX_DATA)));
}

void CMACSettingsLogic::ShowFields() {
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& f = GetFields()[i];
    if (f.checkBox) {
      m_controls.SetCheck(f.controlId, m_fields[i] != 0 ? 1 : 0);
    } else {
      // Shown as signed: 0xFFFFFFFF appears as -1, which ParseNumber wraps back to the same value
      // on the next read.
      m_controls.SetText(f.controlId, FormatText("%d", static_cast<int>(m_fields[i])));
    }
  }
  m_controls.SetText(IDC_ACTION_TX_DATA, FormatText("%u", m_txData));
}

void CMACSettingsLogic::TakeSnapshot() {
  m_snapshot = m_fields;
  EnableApply(false);
}

void CMACSettingsLogic::UpdateApplyState() {
  ReadForm();
  EnableApply(IsChanged());
}

// Empty or unreadable text counts as 0, which lies below the minimum of all seven checked rows and
// is therefore refused.
bool CMACSettingsLogic::CheckEditRange(const Field& f) {
  // Read as a signed number, so "-1" is below the range and not far above.
  const int value = static_cast<int>(ParseNumber(FirstLine(m_controls.GetText(f.controlId))));
  if (value >= f.minimum && value <= f.maximum) return true;
  Refuse(FormatText("Please enter a value between %d and %d.", f.minimum, f.maximum), MB_ICONERROR, f.controlId);
  return false;
}

bool CMACSettingsLogic::OnApply() {
  ReadForm();
  for (size_t i = 0; i < kRangeChecked; ++i) {
    if (!CheckEditRange(GetFields()[i])) return false;
  }
  // The snapshot follows the sending. An action box left checked then equals its snapshot and is
  // not sent again; to repeat the action, clear it, Apply, then check it and Apply once more.
  if (IsChanged()) SendMacPibs();
  TakeSnapshot();
  return true;
}

void CMACSettingsLogic::OnOK() {
  if (OnApply()) m_host.EndDialog(IDOK);
}

void CMACSettingsLogic::SendMacPibs() {
  std::vector<BYTE> payload;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& f = GetFields()[i];
    if (f.attributeId == 0 || m_fields[i] == m_snapshot[i]) continue;
    // The two action check boxes are sent only when they become checked:
    // the device takes the action when told to, there is nothing to undo.
    if ((i == kConnClose || i == kUnregister) && m_fields[i] == 0) continue;
    AppendWord(payload, f.attributeId);
    AppendWord(payload, 1);
    // One byte is enough for the checked rows, whose largest maximum is 32.
    payload.push_back(static_cast<BYTE>(m_fields[i]));
  }
  if (payload.empty()) return;
  const CHostMessage message = CHostMessage::MakeCrc(SET_MAC_PIB, kHostFlagFromHost, payload);
  if (message.IsEmpty()) {
    MessageBox("Out of memory!", MB_ICONERROR);
    return;
  }
  SendToDevice(message);
}

int CMACSettingsLogic::TakeMacPibReply(std::span<const BYTE> records) {
  if (!MayOverwriteForm(kReplyQuestion)) return 1;
  // Fields the reply does not mention keep what the controls hold now.
  ReadForm();
  CTlvReader reader(records);
  CTlvAttribute attribute;
  while (reader.Next(attribute)) {
    const auto& fields = GetFields();
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) {
      return f.attributeId != 0 && f.attributeId == attribute.GetId();
    });
    if (it == fields.end()) {
      MessageBox(FormatText("Unrecognized Attribute ID 0x%02x received from device!", attribute.GetId()),
                 MB_ICONERROR);
      continue;
    }
    // The value replaces the field's low bytes; a value longer than the
    // field is cut to the field's four bytes.
    DWORD& field = m_fields[static_cast<size_t>(it - fields.begin())];
    // With 0x0118 in the field, a one-byte value 0x20 gives 0x0120; a zero-length value leaves the
    // field alone.
    const size_t n = std::min<size_t>(attribute.GetLength(), sizeof(DWORD));
    for (size_t b = 0; b < n; ++b) {
      const DWORD shift = static_cast<DWORD>(8 * b);
      field = (field & ~(0xFFu << shift)) | (static_cast<DWORD>(attribute.GetBytes()[b]) << shift);
    }
  }
  ShowFields();
  TakeSnapshot();
  return 0;
}
