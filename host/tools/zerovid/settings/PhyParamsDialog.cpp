/*
 * Runs the PHY parameters form for G3, PRIME, Torv and Tessel devices. OnInitDialog must come
 * first: it fixes the device type and firmware, which decide the lists, the visible controls and
 * the message layouts. Values then move between the controls and m_tx and m_rx through the two
 * field tables, and snapshots of both tell which side has changed. OnApply reads, checks and sends
 * just the changed sides, while TakePhyParamsReply turns a device answer back into form values.
 * The enable rules read the controls themselves, so the fields have to be shown before the rules
 * run.
 */
#include "settings/PhyParamsDialog.h"

#include "model/Text.h"
#include "settings/FormFields.h"
#include "transfer/PhyParams.h"

namespace {

constexpr const char kReplyQuestion[] = "PHY Parameters received from the device, do you want to update the form?";
using L = CPhyParamsLogic;
using Tx = PhyTxFields;
using Rx = PhyRxFields;

// The transmit side of the form, once. A mask box is a list and an edit:
// its position first, then its text (typed or the entry's).
constexpr FormField<Tx> kTxFields[] = {
    {L::IDC_TX_ROBO, FieldKind::Check, &Tx::robo},
    {L::IDC_PRM, FieldKind::Check, &Tx::prm},
    {L::IDC_MODULATION, FieldKind::Position, &Tx::modulation},
    {L::IDC_FEC, FieldKind::Position, &Tx::fec},
    {L::IDC_LEVEL, FieldKind::Position, &Tx::level},
    {L::IDC_TX_TONE_MASK, FieldKind::Check, &Tx::toneMask},
    {L::IDC_TX_MASK, FieldKind::Position, &Tx::maskPosition},
    {L::IDC_TX_MASK, FieldKind::Text, &Tx::maskText},
    {L::IDC_SUB_BAND_1, FieldKind::Checks, &Tx::subBands},
    {L::IDC_SUB_BAND_SELECTION, FieldKind::Text, &Tx::selection},
    {L::IDC_TX_TEST_MODE, FieldKind::Check, &Tx::testMode},
    {L::IDC_SWEEP_MCS, FieldKind::Check, &Tx::sweepMcs},
    {L::IDC_SWEEP_PPDU_LENGTH, FieldKind::Check, &Tx::sweepPpduLength},
    {L::IDC_CONTINUOUS, FieldKind::Check, &Tx::continuous},
    {L::IDC_PPDU_LENGTH, FieldKind::Number, &Tx::ppduLength},
    {L::IDC_INTER_PPDU_TIME, FieldKind::Number, &Tx::interPpduTime},
    {L::IDC_PPDU_COUNT, FieldKind::Number, &Tx::ppduCount},
    {L::IDC_TX_PATTERN, FieldKind::Position, &Tx::pattern},
    {L::IDC_TX_BYTE, FieldKind::Text, &Tx::patternByte},
};

// The receive side of the form, once.
constexpr FormField<Rx> kRxFields[] = {
    {L::IDC_RX_ROBO, FieldKind::Check, &Rx::robo},
    {L::IDC_AGC, FieldKind::Check, &Rx::agc},
    {L::IDC_GAIN, FieldKind::Number, &Rx::gain},
    {L::IDC_RX_TONE_MASK, FieldKind::Check, &Rx::toneMask},
    {L::IDC_RX_MASK, FieldKind::Position, &Rx::maskPosition},
    {L::IDC_RX_MASK, FieldKind::Text, &Rx::maskText},
    {L::IDC_RX_TEST_MODE, FieldKind::Check, &Rx::testMode},
    {L::IDC_RX_PATTERN, FieldKind::Position, &Rx::pattern},
    {L::IDC_RX_BYTE, FieldKind::Text, &Rx::patternByte},
};

}  // namespace

CPhyParamsLogic::CPhyParamsLogic(IMainFrame& frame, IDialogHost& host)
    : CSettingsDialogLogic(frame, host, IDC_APPLY) {}

// The positions in both mask boxes index this list, so filling the boxes, choosing an entry and
// parsing the text all go through here to agree on the order.
std::vector<std::string> CPhyParamsLogic::MaskNames() const {
  return GetToneMaskListNames(m_nType, m_dwFirmware, m_bFcc);
}

void CPhyParamsLogic::OnInitDialog() {
  m_nType = Device().m_nDeviceType;
  m_dwFirmware = Device().m_dwFirmwareVersion;
  const bool g3 = IsG3();
  EnableApply(false);

  switch (m_nType) {
    case DeviceTypeG3: m_caption = "G3 PHY Parameters"; break;
    case DeviceTypeTorv: m_caption = "Torv PHY Parameters"; break;
    case DeviceTypeTessel: m_caption = "Tessel PHY Parameters"; break;
    default: m_caption = "PRIME PHY Parameters"; break;
  }
  // Only the label differs; the number goes out unconverted. An entry of 20 therefore reads as 20
  // ms on G3 and as 200 us elsewhere.
  m_controls.SetText(IDC_INTER_PPDU_UNIT, g3 ? "1 ms" : "10 us");

  m_controls.ResetContent(IDC_FEC);
  // Position and item data agree (0 off, 1 on), which lets the code treat m_tx.fec, a position, as
  // the setting itself.
  m_controls.AddString(IDC_FEC, "off", 0);
  m_controls.AddString(IDC_FEC, "on", 1);

  for (int id : {IDC_TX_MASK, IDC_RX_MASK}) m_controls.ResetContent(id);
  const bool flagsBand = g3 && m_dwFirmware >= kFirmwareVersion_1_3_1_0 && m_dwFirmware < kFirmwareVersion_2_0_0_0;
  const bool selectionBand = g3 && m_dwFirmware >= kFirmwareVersion_2_0_0_0;
  if (g3) {
    m_tx.fec = 1;
    m_tx.robo = 1;
    m_rx.robo = 1;
    m_tx.prm = 0;
    m_controls.SetText(IDC_PRM, "TMR");
    // The mask lists are filled for G3 alone; on the other devices the boxes have no entries and
    // hold only text.
    for (const std::string& name : MaskNames()) {
      m_controls.AddString(IDC_TX_MASK, name);
      m_controls.AddString(IDC_RX_MASK, name);
    }
  } else {
    // PRM starts checked on the non-G3 devices, which makes ApplyEnableRules lock the modulation
    // and level lists until it is cleared.
    m_tx.fec = m_nType == DeviceTypeTessel ? 1 : 0;
    m_tx.robo = 0;
    m_rx.robo = 0;
    m_tx.prm = 1;
    m_controls.SetText(IDC_PRM, "PRM");
  }
  // On G3 these three keep the values set above, as the user cannot change them.
  for (int id : {IDC_TX_ROBO, IDC_RX_ROBO, IDC_FEC}) m_controls.Enable(id, !g3);
  m_controls.Enable(IDC_PRM, g3 || m_nType != DeviceTypeTessel);
  for (int i = 0; i < static_cast<int>(std::tuple_size_v<CheckRow>); ++i) {
    m_controls.Show(IDC_SUB_BAND_1 + i, flagsBand || (g3 && !selectionBand));
    m_controls.Enable(IDC_SUB_BAND_1 + i, flagsBand);
  }
  m_controls.Show(IDC_SUB_BAND_LABEL, selectionBand);
  m_controls.Show(IDC_SUB_BAND_SELECTION, selectionBand);
  m_controls.Enable(IDC_SUB_BAND_SELECTION, selectionBand);

  m_controls.ResetContent(IDC_MODULATION);
  // ROBO is 0 at this point on every non-G3 device, so the list starts without the ROBO choice;
  // ApplyRoboRule rebuilds it when the box changes.
  for (const PhyCodeName& m : GetModulationList(m_nType, !g3 && m_tx.robo)) {
    m_controls.AddString(IDC_MODULATION, m.name, m.code);
  }
  m_controls.ResetContent(IDC_LEVEL);
  for (const std::string& level : GetTransmitLevelTexts(m_nType)) m_controls.AddString(IDC_LEVEL, level);
  for (int id : {IDC_TX_PATTERN, IDC_RX_PATTERN}) {
    m_controls.ResetContent(id);
    for (const std::string& name : GetDataPatternNames(m_nType)) m_controls.AddString(id, name);
  }

  // The user cannot switch the tone masks: they start on for G3 and off otherwise, and a reply's
  // flags may set them later. Whether the mask boxes can be used follows from these check boxes.
  m_controls.Enable(IDC_TX_TONE_MASK, false);
  m_controls.Enable(IDC_RX_TONE_MASK, false);
  m_tx.toneMask = g3 ? 1 : 0;
  m_rx.toneMask = g3 ? 1 : 0;

  // The order counts: the rules read the controls that ShowFields fills, and the snapshot has to
  // exist before the device's answer can be compared with it.
  ShowFields();
  ApplyEnableRules();
  TakeSnapshot();
  OnRefresh();
}

void CPhyParamsLogic::OnRefresh() {
  SendToDevice(BuildGetPhyParams());
}

// Ranges are not judged in this step; that is left to the Validate and Check methods and to the
// mask parsing in BuildParams.
void CPhyParamsLogic::ReadForm() {
  ReadFormFields<PhyTxFields>(m_controls, kTxFields, m_tx);
  ReadFormFields<PhyRxFields>(m_controls, kRxFields, m_rx);
}

void CPhyParamsLogic::ShowFields() {
  ShowFormFields<PhyTxFields>(m_controls, kTxFields, m_tx);
  ShowFormFields<PhyRxFields>(m_controls, kRxFields, m_rx);
  // The AGC limits the device reported, for reading only.
  m_controls.SetText(IDC_AGC_MIN, FormatText("%u", m_agc[0]));
  // The limits come from the last reply and lie outside m_tx and m_rx, so they never count as an
  // edit.
  m_controls.SetText(IDC_AGC_MAX, FormatText("%u", m_agc[1]));
  m_controls.SetText(IDC_AGC_STEP, FormatText("%u", m_agc[2]));
}

// Unlike the G3 forms' snapshot, this one leaves the Apply button alone; callers switch it off
// themselves.
void CPhyParamsLogic::TakeSnapshot() {
  m_txSnapshot = m_tx;
  m_rxSnapshot = m_rx;
}

// Works in both directions: typing the old value back makes the sides equal to their snapshots and
// disables Apply again.
void CPhyParamsLogic::UpdateApplyState() {
  ReadForm();
  EnableApply(IsTxChanged() || IsRxChanged());
}

// The enable states follow from the check boxes and lists as they stand,
// so every handler can run them all.
void CPhyParamsLogic::ApplyEnableRules() {
  const auto& c = m_controls;
  const bool txTest = c.GetCheck(IDC_TX_TEST_MODE) != 0;
  const bool rxTest = c.GetCheck(IDC_RX_TEST_MODE) != 0;
  const bool continuous = c.GetCheck(IDC_CONTINUOUS) != 0;
  const bool sweepMcs = c.GetCheck(IDC_SWEEP_MCS) != 0;
  const bool sweepLength = c.GetCheck(IDC_SWEEP_PPDU_LENGTH) != 0;
  const bool prm = c.GetCheck(IDC_PRM) != 0;

  // Only one test mode at a time.
  m_controls.Enable(IDC_RX_TEST_MODE, !txTest);
  m_controls.Enable(IDC_TX_TEST_MODE, !rxTest);

  m_controls.Enable(IDC_CONTINUOUS, txTest);
  m_controls.Enable(IDC_INTER_PPDU_TIME, txTest);
  // Sweeping is offered only inside a continuous transmit test.
  m_controls.Enable(IDC_SWEEP_MCS, txTest && continuous);
  m_controls.Enable(IDC_SWEEP_PPDU_LENGTH, txTest && continuous);
  // A continuous test without a sweep has no use for a count, so the edit is off then.
  // CheckPpduCount and CheckPpduLength ask for these enable states, so a change here also changes
  // what Apply checks.
  m_controls.Enable(IDC_PPDU_COUNT, txTest && (!continuous || sweepMcs || sweepLength));
  m_controls.Enable(IDC_PPDU_LENGTH, txTest && (!continuous || !sweepLength));
  m_controls.Enable(IDC_TX_PATTERN, txTest);
  // The byte edit belongs to the first pattern in the list, position 0.
  m_controls.Enable(IDC_TX_BYTE, txTest && c.GetCurSel(IDC_TX_PATTERN) == 0);
  m_controls.Enable(IDC_RX_PATTERN, rxTest);
  m_controls.Enable(IDC_RX_BYTE, rxTest && c.GetCurSel(IDC_RX_PATTERN) == 0);

  // A manual gain applies only while AGC is off.
  m_controls.Enable(IDC_GAIN, c.GetCheck(IDC_AGC) == 0);
  // On G3 the same check box is labelled TMR and does not lock modulation or level. An MCS sweep
  // in a transmit test locks the modulation on every device.
  m_controls.Enable(IDC_MODULATION, (!prm || IsG3()) && !(txTest && sweepMcs));
  m_controls.Enable(IDC_LEVEL, !prm || IsG3());
  if (!IsG3()) {
    // The test needs the modulation code from the item data, since the position depends on which
    // list is loaded.
    const LONG_PTR code = c.GetItemData(IDC_MODULATION, c.GetCurSel(IDC_MODULATION));
    if (code >= 3) {
      // The repetition codes always run with FEC.
      m_controls.SetCurSel(IDC_FEC, 1);
      m_controls.Enable(IDC_FEC, false);
    } else {
      m_controls.Enable(IDC_FEC, !(txTest && sweepMcs));
    }
  }
  m_controls.Enable(IDC_TX_MASK, c.GetCheck(IDC_TX_TONE_MASK) != 0);
  m_controls.Enable(IDC_RX_MASK, c.GetCheck(IDC_RX_TONE_MASK) != 0);
}

// Swaps the modulation list of a non-G3 device to match the ROBO box. The choice is kept by
// position, not by code: position 2 stays 2 if the new list is long enough, and otherwise becomes
// 0.
void CPhyParamsLogic::ApplyRoboRule() {
  if (IsG3()) return;
  const bool robo = m_controls.GetCheck(IDC_TX_ROBO) != 0;
  // Read before the reset, which discards the selection along with the entries.
  int selection = m_controls.GetCurSel(IDC_MODULATION);
  m_controls.ResetContent(IDC_MODULATION);
  const auto list = GetModulationList(m_nType, robo);
  for (const PhyCodeName& m : list) m_controls.AddString(IDC_MODULATION, m.name, m.code);
  if (selection < 0 || selection >= static_cast<int>(list.size())) selection = 0;
  m_controls.SetCurSel(IDC_MODULATION, selection);
}

bool CPhyParamsLogic::ValidateGain() {
  // The number is unsigned, so the upper bound is the only one to test: 7 passes, 8 is refused.
  const DWORD gain = ParseNumber(FirstLine(m_controls.GetText(IDC_GAIN)));
  if (gain <= 7) return true;
  Refuse(FormatText("Please enter a gain value between %d and %d.", 0, 7), MB_ICONERROR, IDC_GAIN);
  return false;
}

bool CPhyParamsLogic::ValidateByte(int nID) {
  const std::string text = FirstLine(m_controls.GetText(nID));
  // An empty edit passes, so clearing it to type a new number brings up no message.
  if (text.empty() || ParseNumber(text) <= 255) return true;
  Refuse("Please enter a data pattern byte number between 0 and 255.", MB_ICONERROR, nID);
  return false;
}

void CPhyParamsLogic::OnControlChanged(int nID) {
  switch (nID) {
    // The list has to be rebuilt before ApplyEnableRules looks up the chosen modulation's code in
    // it.
    case IDC_TX_ROBO: ApplyRoboRule(); break;
    case IDC_GAIN: ValidateGain(); break;
    case IDC_AGC:
      // Clearing AGC brings the gain edit into use, so its number is checked at that moment.
      if (m_controls.GetCheck(IDC_AGC) == 0) ValidateGain();
      break;
    case IDC_TX_BYTE:
    case IDC_RX_BYTE: ValidateByte(nID); break;
    default: break;
  }
  // Runs before the comparison because it may set FEC to on in the control, and UpdateApplyState
  // should read that value.
  ApplyEnableRules();
  UpdateApplyState();
}

void CPhyParamsLogic::OnMaskSelected(int nID) {
  const int position = m_controls.GetCurSel(nID);
  if (m_dwFirmware < kFirmwareVersion_2_0_0_0 || !IsG3() || position < 0) {
    OnControlChanged(nID);
    return;
  }
  // Collects pending edits first; otherwise the ShowFields below would overwrite them with older
  // values.
  ReadForm();
  const auto names = MaskNames();
  m_tx.maskPosition = m_rx.maskPosition = position;
  if (position < static_cast<int>(names.size())) m_tx.maskText = m_rx.maskText = names[position];
  const auto setA = GetToneMaskSetA();
  // Set A is matched by list position; for entries beyond its end the selection text stays as it
  // is.
  if (position < static_cast<int>(setA.size())) m_tx.selection = setA[position].selection;
  ShowFields();
  // Switched on without a comparison, so choosing the same entry again also allows an Apply.
  EnableApply(true);
}

// Works from m_tx and m_rx, so ReadForm has to run first. Both sides are filled in whatever tx
// says, but only the mask of the side being sent is parsed; a bad receive mask therefore does not
// stop a transmit message.
bool CPhyParamsLogic::BuildParams(PhyParams& p, bool tx) {
  const PhyTxFields& t = m_tx;
  const PhyRxFields& r = m_rx;
  WORD flags = 0;
  if (t.fec == 1) flags |= PhyFlagFec;
  if (r.agc) flags |= PhyFlagAgc;
  if (t.testMode) flags |= PhyFlagTxTestMode;
  if (r.testMode) flags |= PhyFlagRxTestMode;
  if (t.sweepMcs) flags |= PhyFlagSweepMcs;
  if (t.sweepPpduLength) flags |= PhyFlagSweepPpduLength;
  if (t.continuous) flags |= PhyFlagContinuous;
  if (t.robo) flags |= PhyFlagTxRobo;
  if (r.robo) flags |= PhyFlagRxRobo;
  if (t.prm) flags |= PhyFlagPrm;
  if (t.toneMask) flags |= PhyFlagTxToneMask;
  if (r.toneMask) flags |= PhyFlagRxToneMask;
  p.flags = flags;
  // The field holds a list position while the message needs the code, which is taken from the list
  // as currently loaded.
  p.modulation = static_cast<WORD>(m_controls.GetItemData(IDC_MODULATION, t.modulation));
  // No selection (-1) is sent as level 0.
  p.txLevel = static_cast<WORD>(t.level < 0 ? 0 : t.level);
  p.ppduLength = static_cast<WORD>(t.ppduLength);
  p.interPpduTime = t.interPpduTime;
  p.ppduCount = static_cast<WORD>(t.ppduCount);
  // Pattern codes start at 1 and positions at 0; the reply handler subtracts the 1 again.
  p.txPattern = MakeDataPatternWord(static_cast<BYTE>(t.pattern + 1), static_cast<BYTE>(ParseNumber(t.patternByte)));
  p.rxGain = static_cast<WORD>(r.gain);
  p.rxPattern = MakeDataPatternWord(static_cast<BYTE>(r.pattern + 1), static_cast<BYTE>(ParseNumber(r.patternByte)));
  for (size_t i = 0; i < 6; ++i) p.subBandFlags[i] = t.subBands[i] ? 1 : 0;
  p.subBandSelection = ParseNumber(t.selection);
  const auto names = MaskNames();
  std::string error;
  const std::string& text = tx ? t.maskText : r.maskText;
  if (!ParseToneMask(text, m_nType, m_dwFirmware, names, tx ? p.txToneMask : p.rxToneMask, &error)) {
    Refuse(error, MB_ICONERROR, tx ? IDC_TX_MASK : IDC_RX_MASK);
    return false;
  }
  return true;
}

// The type decides both which mask BuildParams parses and which builder lays out the message.
void CPhyParamsLogic::Send(BYTE type) {
  const bool tx = type == SET_PHY_TX_SYSTEM_PARAMS || type == SET_PHY_TX_TEST_MODE;
  PhyParams params;
  if (!BuildParams(params, tx)) return;
  CHostMessage message;
  switch (type) {
    case SET_PHY_TX_SYSTEM_PARAMS: message = BuildSetPhyTxSystemParams(params, m_nType, m_dwFirmware); break;
    case SET_PHY_RX_SYSTEM_PARAMS: message = BuildSetPhyRxSystemParams(params, m_nType, m_dwFirmware); break;
    case SET_PHY_TX_TEST_MODE: message = BuildSetPhyTxTestMode(params, m_nType, m_dwFirmware); break;
    default: message = BuildSetPhyRxTestMode(params, m_nType, m_dwFirmware); break;
  }
  SendToDevice(message);
  // Follows each message, so an Apply that sends both sides has this pause between them.
  m_host.Delay(250);
}

// A disabled edit is not checked, as outside a transmit test or while the length itself is swept.
// The upper limit depends on FEC and modulation, so a length that was accepted can fail after
// either changes.
bool CPhyParamsLogic::CheckPpduLength() {
  if (!m_controls.IsEnabled(IDC_PPDU_LENGTH)) return true;
  const int maximum = GetMaxPpduLength(m_tx.fec == 1, m_tx.modulation);
  const int length = static_cast<int>(m_tx.ppduLength);
  if (length >= 1 && length <= maximum) return true;
  Refuse(FormatText("PPDU Length %d should be between between 1 and %d.", length, maximum), MB_ICONERROR,
         IDC_PPDU_LENGTH);
  return false;
}

// A count of 0 is refused only when the edit is enabled and a sweep is checked; a plain test
// accepts it.
bool CPhyParamsLogic::CheckPpduCount() {
  if (!m_controls.IsEnabled(IDC_PPDU_COUNT) || !(m_tx.sweepMcs || m_tx.sweepPpduLength) ||
      static_cast<int>(m_tx.ppduCount) >= 1) {
    return true;
  }
  Refuse("PPDU Number must be greater than 0.", MB_ICONERROR, IDC_PPDU_COUNT);
  return false;
}

bool CPhyParamsLogic::OnApply() {
  ReadForm();
  if (!CheckPpduLength() || !CheckPpduCount()) return false;
  // Both comparisons are made before anything is sent, against the snapshot of the last applied or
  // received state.
  const bool txChanged = IsTxChanged();
  const bool rxChanged = IsRxChanged();
  // Leaving test mode also needs the test message. With 1 in the snapshot and 0 in the form,
  // SET_PHY_TX_TEST_MODE goes out with the test flag cleared; a system parameter message would be
  // chosen only if both were 0.
  const bool txTest = m_tx.testMode || m_txSnapshot.testMode;
  const bool rxTest = m_rx.testMode || m_rxSnapshot.testMode;
  // Comes before the first Send, and only if a side that is about to be sent involves a test mode.
  if ((txChanged && txTest) || (rxChanged && rxTest)) m_frame.EnsurePointToPointMode();
  if (txChanged) {
    Send(txTest ? SET_PHY_TX_TEST_MODE : SET_PHY_TX_SYSTEM_PARAMS);
    m_controls.Enable(IDC_TX_PATTERN, m_tx.testMode != 0);
    m_controls.Enable(IDC_TX_BYTE, m_tx.testMode != 0 && m_tx.pattern == 0);
  }
  if (rxChanged) Send(rxTest ? SET_PHY_RX_TEST_MODE : SET_PHY_RX_SYSTEM_PARAMS);
  TakeSnapshot();
  EnableApply(false);
  return true;
}

// With no changes OnApply sends nothing and still returns true once its checks pass, so OK simply
// closes the form.
void CPhyParamsLogic::OnOK() {
  if (OnApply()) m_host.EndDialog(IDOK);
}

// Returns 1 only when the user declines to overwrite the form; a payload that does not parse and a
// completed update both give 0.
int CPhyParamsLogic::TakePhyParamsReply(std::span<const BYTE> payload) {
  PhyParamsReply reply;
  if (!ParsePhyParamsReply(payload, reply)) return 0;
  if (!MayOverwriteForm(kReplyQuestion)) return 1;
  // Values the reply does not supply, such as a missing mask text or FEC on G3, then keep what the
  // form shows instead of an older state.
  ReadForm();
  const PhyParams& p = reply.params;
  const WORD f = p.flags;
  if (!IsG3()) m_tx.fec = (f & PhyFlagFec) ? 1 : 0;
  m_rx.agc = (f & PhyFlagAgc) ? 1 : 0;
  m_tx.testMode = (f & PhyFlagTxTestMode) ? 1 : 0;
  m_rx.testMode = (f & PhyFlagRxTestMode) ? 1 : 0;
  m_tx.sweepMcs = (f & PhyFlagSweepMcs) ? 1 : 0;
  m_tx.sweepPpduLength = (f & PhyFlagSweepPpduLength) ? 1 : 0;
  m_tx.continuous = (f & PhyFlagContinuous) ? 1 : 0;
  m_tx.robo = (f & PhyFlagTxRobo) ? 1 : 0;
  m_rx.robo = (f & PhyFlagRxRobo) ? 1 : 0;
  m_tx.prm = (f & PhyFlagPrm) ? 1 : 0;
  m_tx.toneMask = (f & PhyFlagTxToneMask) ? 1 : 0;
  m_rx.toneMask = (f & PhyFlagRxToneMask) ? 1 : 0;
  // ApplyRoboRule reads the ROBO box, so the new flag must be on screen first. The list it builds
  // is the one searched for the modulation code below.
  ShowFields();
  ApplyRoboRule();

  // Codes above 4 are rejected on every device; 3 and 4 need ROBO on the non-G3 ones. Rejected
  // codes fall back to position 0.
  if (p.modulation > 4) {
    MessageBox("Unsupported Modulation value received from device.", MB_ICONERROR);
    m_tx.modulation = 0;
  } else if (p.modulation >= 3 && !m_tx.robo && !IsG3()) {
    MessageBox("Invalid Modulation value (ROBO mode not specified) received from device.", MB_ICONERROR);
    m_tx.modulation = 0;
  } else {
    // Turns the code into a position in the present list; a code the list lacks selects the first
    // entry.
    const int position = m_controls.FindItemData(IDC_MODULATION, p.modulation);
    m_tx.modulation = position < 0 ? 0 : position;
  }

  if (IsG3()) {
    // G3 levels run from 0 to 32, those of the other devices from 0 to 7, and the level is also
    // the list position.
    if (p.txLevel > 32) {
      MessageBox(FormatText("Unsupported Transmit Level %d received from device.", p.txLevel), MB_ICONERROR);
      m_tx.level = 0;
    } else {
      m_tx.level = p.txLevel;
    }
  } else if (p.txLevel <= 7) {
    m_tx.level = p.txLevel;
  } else {
    MessageBox("Unsupported Transmit Level received from device.", MB_ICONERROR);
  }

  m_tx.ppduLength = p.ppduLength;
  m_tx.interPpduTime = p.interPpduTime;
  m_tx.ppduCount = p.ppduCount;
  auto pattern = [this](WORD word, int& position, std::string& byteText, const char* message) {
    // The high byte is the pattern code, the low byte the data byte. 0x0155 gives code 1, position
    // 0 and the text 85; 0x0000 gives position -1, which brings the message and position 0. The
    // byte text is taken over in either case.
    const int code = word >> 8;
    position = code - 1;
    if (position < 0 || position > 2) {
      MessageBox(message, MB_ICONERROR);
      position = 0;
    }
    byteText = FormatText("%u", word & 0xFF);
  };
  pattern(p.txPattern, m_tx.pattern, m_tx.patternByte, "Invalid TX Data Pattern received from device, resetting back to 0.");

  // Each text is optional; where the reply has none, the form's value stays.
  const ReplyToneMaskTexts masks = DescribeReplyToneMasks(reply, m_nType);
  if (masks.tx) {
    m_tx.maskText = *masks.tx;
    m_tx.maskPosition = masks.txPosition;
  }
  if (masks.selection) m_tx.selection = *masks.selection;

  if (p.rxGain > 7) {
    MessageBox("Unsupported Gain value received from device.", MB_ICONERROR);
    m_rx.gain = 0;
  } else {
    m_rx.gain = p.rxGain;
  }
  pattern(p.rxPattern, m_rx.pattern, m_rx.patternByte, "Invalid RX Data Pattern received from device, resetting back to 0.");
  m_agc[0] = p.agcGainMin;
  m_agc[1] = p.agcGainMax;
  m_agc[2] = p.agcGainStep;
  if (masks.rx) {
    m_rx.maskText = *masks.rx;
    m_rx.maskPosition = masks.rxPosition;
  }
  // The six flags mean something only in this reply form; with any other the check boxes keep
  // their state.
  if (IsG3() && reply.form == PhyReplyForm::SubBandFlags) {
    for (size_t i = 0; i < 6; ++i) m_tx.subBands[i] = p.subBandFlags[i] ? 1 : 0;
  }

  // The first ShowFields came before modulation, levels, patterns and masks were decoded, so the
  // form is shown again with the complete set.
  ShowFields();
  // The received state becomes the base for later comparisons.
  TakeSnapshot();
  ApplyEnableRules();
  EnableApply(false);
  return 0;
}
