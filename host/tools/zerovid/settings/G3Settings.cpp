/*
 * Drives the two G3 settings forms from one table of fields per form. m_values runs parallel to
 * that table: ReadForm fills it from the controls, LoadFromAttributes from the attribute objects,
 * and ShowFields and StoreToAttributes carry it the other way. A snapshot of the last loaded or
 * applied state decides whether there are edits to apply. Apply goes through StoreForm and then
 * SendFormPibs, whose closing request leads back to OnMacPibReply. The derived classes supply the
 * table, the half of the attributes to send and the wait after sending.
 */
#include "settings/G3Settings.h"

#include <algorithm>

#include "model/G3Attributes.h"
#include "model/Text.h"

namespace {

constexpr const char kReplyQuestion[] = "MAC Settings received from the device, do you want to update the form?";

// The row order matters beyond the order of checking: the last two numbers of the backoff rows are
// indices into this table, so a row inserted above them means changing 9 and 10 too. The 0, 0 of
// the Unsigned64 rows is not a range, since ReadForm checks no bounds for that kind. A row with
// enabled false is still read, checked and stored.
std::vector<G3FormField> MacFields() {
  using K = G3FieldKind;
  using D = CG3MacSettingsLogic;
  // Min Backoff Exponent (index 9) is bounded above by Max Backoff Exponent
  // (index 10) and the other way round; the exchange order makes the
  // minimum meet the maximum's previous value and the maximum the new
  // minimum.
  return {
      {D::IDC_PAN_ID, 0x50, K::Integer, 0, 65535, false},
      {D::IDC_PAN_COORD_EXT_ADDRESS, 0x7D, K::Unsigned64, 0, 0, false},
      {D::IDC_PAN_COORD_SHORT_ADDRESS, 0x7E, K::Integer, 0, 65535, false},
      {D::IDC_MAC_SHORT_ADDRESS, 0x53, K::Integer, 0, 65535, false},
      {D::IDC_MAC_DSN, 0x4C, K::Integer, 0, 255, false},
      {D::IDC_MAC_COORD_EXT_ADDRESS, 0x4A, K::Unsigned64, 0, 0, false},
      {D::IDC_MAC_COORD_SHORT_ADDRESS, 0x4B, K::Integer, 0, 65535, false},
      {D::IDC_MAC_BEACON_SEQUENCE, 0x49, K::Integer, 0, 255, false},
      {D::IDC_MAX_CSMA_BACKOFFS, 0x4E, K::Integer, 0, 5, true},
      {D::IDC_MIN_BACKOFF_EXPONENT, 0x4F, K::Integer, 0, 0, true, -1, 10},
      {D::IDC_MAX_BACKOFF_EXPONENT, 0x57, K::Integer, 0, 8, true, 9, -1},
      {D::IDC_PROMISCUOUS_MODE, 0x51, K::Check, 0, 1, false},
      {D::IDC_MAX_FRAME_RETRIES, 0x59, K::Integer, 0, 7, true},
      {D::IDC_HIGH_PRIORITY_WINDOW, 0x01000113, K::Integer, 0, 255, false},
  };
}

// The tone mask row has attribute id 0, which makes loading and storing pass over it. No maximum
// here may exceed 65535, because StoreToAttributes casts the values of this form to WORD.
std::vector<G3FormField> AdpFields() {
  using K = G3FieldKind;
  using D = CG3AdpSettingsLogic;
  // The attributes are 16 bits wide: the three without a range of their
  // own take the whole 16-bit range, so nothing is cut on the way out.
  return {
      {D::IDC_BROADCAST_LOG_TTL, 0x02, K::Integer, 0, 3600, true},
      {D::IDC_DISCOVERY_ATTEMPTS_SPEED, 0x06, K::Integer, 1, 3600, true},
      {D::IDC_PAN_CONFLICT_WAIT, 0x08, K::Integer, 0, 3600, true},
      {D::IDC_MAX_PAN_CONFLICT_COUNT, 0x09, K::Integer, 0, 100, true},
      {D::IDC_ACTIVE_SCAN_DURATION, 0x0A, K::Integer, 0, 60, true},
      {D::IDC_TONE_MASK, 0, K::Text, 0, 0, false},
      {D::IDC_MAX_HOPS, 0x10, K::Integer, 1, 8, true},
      {D::IDC_NET_TRAVERSAL_TIME, 0x12, K::Integer, 0, 3600, true},
      {D::IDC_RREQ_TABLE_TTL, 0x13, K::Integer, 0, 3600, true},
      {D::IDC_KR, 0x14, K::Integer, 0, 31, true},
      {D::IDC_KM, 0x15, K::Integer, 0, 31, true},
      {D::IDC_KC, 0x16, K::Integer, 0, 31, true},
      {D::IDC_KQ, 0x17, K::Integer, 0, 31, true},
      {D::IDC_KH, 0x18, K::Integer, 0, 31, true},
      {D::IDC_RREQ_WAIT, 0x1A, K::Integer, 0, 65535, true},
      {D::IDC_RREQ_RETRIES, 0x19, K::Integer, 0, 65535, true},
      {D::IDC_WEAK_LQI, 0x1B, K::Integer, 0, 65535, true},
      {D::IDC_KRT, 0x1C, K::Integer, 0, 31, true},
      {D::IDC_SPY_MODE, 0x1E, K::Integer, 0, 1, true},
  };
}

}  // namespace

// The value vectors take their size from m_fields, not from the parameter, which has been moved
// from by then. This depends on m_fields being declared before them.
CG3SettingsLogic::CG3SettingsLogic(IMainFrame& frame, IDialogHost& host, int nApplyId,
                                   std::vector<G3FormField> fields, bool adpHalf, DWORD dwSettleMilliseconds)
    : CSettingsDialogLogic(frame, host, nApplyId),
      m_fields(std::move(fields)),
      m_bAdpHalf(adpHalf),
      m_dwSettle(dwSettleMilliseconds),
      m_values(m_fields.size(), 0),
      m_snapshot(m_fields.size(), 0) {
  // Until the attribute objects fill the form, each number starts at the
  // lowest value it may take.
  for (size_t i = 0; i < m_fields.size(); ++i) {
    // Discovery attempts speed, for example, starts at 1 and Kr at 0.
    if (m_fields[i].kind == G3FieldKind::Integer) m_values[i] = m_fields[i].minimum;
  }
  // Without this copy a form with a nonzero minimum would count as edited from the start.
  m_snapshot = m_values;
}

// false selects the MAC half in SendFormPibs; 250 is the wait in milliseconds between sending and
// asking for the values again.
CG3MacSettingsLogic::CG3MacSettingsLogic(IMainFrame& frame, IDialogHost& host)
    : CG3SettingsLogic(frame, host, IDC_APPLY, MacFields(), false, 250) {}

// Same scheme with the ADP half, and a wait of 1000 milliseconds.
CG3AdpSettingsLogic::CG3AdpSettingsLogic(IMainFrame& frame, IDialogHost& host)
    : CG3SettingsLogic(frame, host, IDC_APPLY, AdpFields(), true, 1000) {}

// An Unsigned64 field comes back as its bit pattern, so a value of 2^63 or more appears negative.
// The result 0 is ambiguous: it also stands for an unknown control and for the text field.
long long CG3SettingsLogic::GetValue(int controlId) const {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (m_fields[i].controlId == controlId) return m_values[i];
  }
  return 0;
}

void CG3SettingsLogic::OnInitDialog() {
  for (const G3FormField& f : m_fields) m_controls.Enable(f.controlId, f.enabled);
  // The values the attribute objects hold now; the device's answer to the
  // request below replaces them when it arrives.
  LoadFromAttributes();
  ShowFields();
  // Taken before the request, so that the loaded values count as unedited when the answer comes
  // in.
  TakeSnapshot();
  OnRefresh();
}

// Both forms send this same request; each later picks its own attributes out of the shared objects
// by id.
void CG3SettingsLogic::OnRefresh() {
  m_frame.RequestG3MacPibs();
}

// Fields are written one by one, so after a failure the rows before the failing one already hold
// the new input and the rows after it the old. Callers that store or send must therefore stop on
// false. Each continue moves on to the next field of the loop.
bool CG3SettingsLogic::ReadForm() {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const G3FormField& f = m_fields[i];
    const std::string& text = m_controls.GetText(f.controlId);
    switch (f.kind) {
      case G3FieldKind::Text:
        m_text = text;
        continue;
      case G3FieldKind::Check:
        m_values[i] = m_controls.GetCheck(f.controlId) != 0 ? 1 : 0;
        continue;
      case G3FieldKind::Unsigned64: {
        ULONGLONG v = 0;
        if (!ReadDdxUnsigned64(text, v)) {
          Refuse(EnterPositiveInteger(), MB_ICONEXCLAMATION, f.controlId);
          return false;
        }
        // The sign is only a matter of storage: 18446744073709551615 is kept as -1, and the casts
        // back to unsigned in ShowFields and StoreToAttributes restore it.
        m_values[i] = static_cast<long long>(v);
        continue;
      }
      case G3FieldKind::Integer: {
        long long v = 0;
        if (!ReadDdxInteger(text, v)) {
          Refuse(EnterInteger(), MB_ICONEXCLAMATION, f.controlId);
          return false;
        }
        // The number stays in its field even when the range refuses it, as
        // the platform's exchange leaves it.
        m_values[i] = v;
        // An index of 0 or more replaces the fixed bound with that field's current value. With a
        // previous maximum exponent of 5, typing minimum 4 and maximum 3 passes the first (4 is at
        // most 5) and refuses the second, whose lower bound is now 4.
        const long long low = f.minimumFrom >= 0 ? m_values[static_cast<size_t>(f.minimumFrom)] : f.minimum;
        const long long high = f.maximumFrom >= 0 ? m_values[static_cast<size_t>(f.maximumFrom)] : f.maximum;
        if (v < low || v > high) {
          Refuse(EnterIntegerBetween(low, high), MB_ICONEXCLAMATION, f.controlId);
          return false;
        }
        continue;
      }
    }
  }
  return true;
}

void CG3SettingsLogic::ShowFields() {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const G3FormField& f = m_fields[i];
    switch (f.kind) {
      case G3FieldKind::Text: m_controls.SetText(f.controlId, m_text); break;
      case G3FieldKind::Check: m_controls.SetCheck(f.controlId, m_values[i] != 0 ? 1 : 0); break;
      case G3FieldKind::Unsigned64:
        m_controls.SetText(f.controlId, FormatText("%llu", static_cast<unsigned long long>(m_values[i])));
        break;
      case G3FieldKind::Integer: m_controls.SetText(f.controlId, FormatText("%lld", m_values[i])); break;
    }
  }
}

// The comparison base and the Apply button change together here, so callers need not switch the
// button off themselves.
void CG3SettingsLogic::TakeSnapshot() {
  m_snapshot = m_values;
  m_snapshotText = m_text;
  EnableApply(false);
}

void CG3SettingsLogic::LoadFromAttributes() {
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const G3FormField& f = m_fields[i];
    const G3_MAC_PIB* pib = f.attributeId != 0 ? FindPib(f.attributeId) : nullptr;
    // Fields without an attribute object keep their present value.
    if (pib == nullptr) continue;
    const ULONGLONG v = pib->GetValue();
    switch (f.kind) {
      // The low 32 bits are read as a signed number, so 0xFFFFFFFF becomes -1.
      case G3FieldKind::Integer: m_values[i] = static_cast<int>(static_cast<DWORD>(v)); break;
      case G3FieldKind::Unsigned64: m_values[i] = static_cast<long long>(v); break;
      case G3FieldKind::Check: m_values[i] = v == 1 ? 1 : 0; break;
      case G3FieldKind::Text: break;
    }
  }
}

// Expects a form that passed ReadForm, since the casts below rely on the checked ranges. Showing
// the fields first rewrites the edits in the plain number format of what is stored.
void CG3SettingsLogic::StoreToAttributes() {
  ShowFields();
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const G3FormField& f = m_fields[i];
    G3_MAC_PIB* pib = f.attributeId != 0 ? FindPib(f.attributeId) : nullptr;
    if (pib == nullptr) continue;
    if (m_bAdpHalf) {
      // The ADP NIBs are 16-bit values; their ranges keep them in 16 bits.
      pib->SetValue(static_cast<WORD>(m_values[i]));
    } else if (f.kind == G3FieldKind::Unsigned64) {
      pib->SetValue(static_cast<ULONGLONG>(m_values[i]));
    } else {
      pib->SetValue(static_cast<DWORD>(m_values[i]));
    }
  }
}

// Walks the whole attribute table, not the form's fields, so a writable attribute of this half is
// sent even when the form has no field for it.
void CG3SettingsLogic::SendFormPibs() {
  std::vector<BYTE> payload;
  PibPosition position = GetFirstPibPosition();
  while (position) {
    const G3_MAC_PIB* pib = GetNextPib(position);
    if (pib == nullptr || pib->IsReadOnly()) continue;
    // Skips the other half. Id 16 gives true on the left: the ADP form keeps it (true equals
    // true), the MAC form passes over it.
    if ((pib->GetAttributeId() <= kLastAdpNibId) != m_bAdpHalf) continue;
    AppendPibRecord(payload, pib->GetAttributeId(), pib->GetValueBytes());
  }
  const CHostMessage message = CHostMessage::MakeCrc(SET_MAC_PIB, kHostFlagFromHost, payload);
  if (message.IsEmpty()) {
    MessageBox("Out of memory!", MB_ICONERROR);
    return;
  }
  SendToDevice(message);
  // The device's status answer arrives meanwhile; then the fresh values are
  // asked for.
  if (!m_frame.PumpMessagesUntil(m_dwSettle)) return;
  m_frame.RequestG3MacPibs();
}

// The snapshot is taken before the callers send, so the answer to the closing request finds no
// unapplied edits and can fill the form without a question.
bool CG3SettingsLogic::StoreForm() {
  if (!ReadForm()) return false;
  StoreToAttributes();
  TakeSnapshot();
  return true;
}

bool CG3MacSettingsLogic::OnApply() {
  if (!StoreForm()) return false;
  SendMacPibs();
  return true;
}

bool CG3AdpSettingsLogic::OnApply() {
  if (!StoreForm()) return false;
  SendAdpNibs();
  return true;
}

// Nothing here tests for changes, so OK on an untouched form stores and sends as Apply does.
void CG3SettingsLogic::OnOK() {
  if (OnApply()) m_host.EndDialog(IDOK);
}

// The result of ReadForm is not needed: the message has been shown, and the fields read so far are
// enough for the comparison. Apply is only switched on here; TakeSnapshot switches it off.
void CG3SettingsLogic::OnFieldChanged() {
  ReadForm();
  if (IsChanged()) EnableApply(true);
}

// If the user declines, the form keeps its edits although the attribute objects already hold the
// answer; a later Apply writes the form over them.
void CG3SettingsLogic::OnMacPibReply(std::span<const BYTE> /*records*/) {
  if (!MayOverwriteForm(kReplyQuestion)) return;
  LoadFromAttributes();
  ShowFields();
  TakeSnapshot();
}
