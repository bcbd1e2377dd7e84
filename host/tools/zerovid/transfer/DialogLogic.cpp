/*
 * Holds a dialog's controls as plain values keyed by id, and gives the transfer logics their
 * pacing, message boxes and path to the device. Setters change an entry and then report its id
 * through the change callback, so a window can follow without being known here. A step is paced in
 * two stages: ScheduleStep posts a message, and OnTimerPeriod, run when that message is handled,
 * starts the timer whose tick reaches OnTimer.
 */
#include "transfer/DialogLogic.h"

#include "model/Text.h"

// An unknown id yields one shared default and adds nothing to the map, so reading is possible on a
// const object.
const DialogControl& CDialogControls::Get(int id) const {
  static const DialogControl kDefault;
  auto it = m_controls.find(id);
  return it == m_controls.end() ? kDefault : it->second;
}

// The map creates a default entry on first use, so a control needs no registration before it is
// set.
DialogControl& CDialogControls::At(int id) {
  return m_controls[id];
}

// An equal value returns before Changed, so the callback runs on real changes only.
void CDialogControls::SetText(int id, std::string text) {
  DialogControl& c = At(id);
  if (c.text == text) return;
  c.text = std::move(text);
  Changed(id);
}

void CDialogControls::Enable(int id, bool enable) {
  DialogControl& c = At(id);
  if (c.enabled == enable) return;
  c.enabled = enable;
  Changed(id);
}

void CDialogControls::Show(int id, bool show) {
  DialogControl& c = At(id);
  if (c.shown == show) return;
  c.shown = show;
  Changed(id);
}

void CDialogControls::SetCheck(int id, int check) {
  DialogControl& c = At(id);
  if (c.check == check) return;
  c.check = check;
  Changed(id);
}

void CDialogControls::SetRange(int id, LONGLONG low, LONGLONG high) {
  DialogControl& c = At(id);
  if (c.rangeLow == low && c.rangeHigh == high) return;
  c.rangeLow = low;
  c.rangeHigh = high;
  Changed(id);
}

void CDialogControls::SetPos(int id, LONGLONG pos) {
  DialogControl& c = At(id);
  if (c.pos == pos) return;
  c.pos = pos;
  Changed(id);
}

// Reports a change even when the list was already empty, as there is no comparison here.
void CDialogControls::ResetContent(int id) {
  DialogControl& c = At(id);
  c.items.clear();
  c.itemData.clear();
  c.selection = -1;
  Changed(id);
}

int CDialogControls::AddString(int id, std::string text, LONG_PTR data) {
  DialogControl& c = At(id);
  c.items.push_back(std::move(text));
  c.itemData.push_back(data);
  Changed(id);
  return static_cast<int>(c.items.size()) - 1;
}

// The selection follows its entry: with 3 selected, deleting 1 leaves 2 selected, and deleting 3
// leaves -1. Texts and item data are erased together because both are looked up by the same
// position.
void CDialogControls::DeleteString(int id, int index) {
  DialogControl& c = At(id);
  if (index < 0 || index >= static_cast<int>(c.items.size())) return;
  c.items.erase(c.items.begin() + index);
  c.itemData.erase(c.itemData.begin() + index);
  if (c.selection == index) c.selection = -1;
  else if (c.selection > index) --c.selection;
  Changed(id);
}

void CDialogControls::SetCurSel(int id, int index) {
  DialogControl& c = At(id);
  const int selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
  if (c.selection == selection) return;
  c.selection = selection;
  Changed(id);
}

// A stored 0 and a position outside the list give the same answer.
LONG_PTR CDialogControls::GetItemData(int id, int index) const {
  const DialogControl& c = Get(id);
  return index >= 0 && index < static_cast<int>(c.itemData.size()) ? c.itemData[index] : 0;
}

int CDialogControls::FindItemData(int id, LONG_PTR data) const {
  const DialogControl& c = Get(id);
  for (size_t i = 0; i < c.itemData.size(); ++i) {
    if (c.itemData[i] == data) return static_cast<int>(i);
  }
  return -1;
}

int CDialogControls::FindString(int id, const std::string& text) const {
  const DialogControl& c = Get(id);
  for (size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// The old timer goes first, so a new period replaces a pending one.
void CTransferDialogLogic::OnTimerPeriod(WPARAM nMilliseconds) {
  m_host.KillTimer(kTransferTimerId);
  m_host.SetTimer(kTransferTimerId, static_cast<UINT>(nMilliseconds));
}

void CTransferDialogLogic::ScheduleStep(DWORD nMilliseconds) {
  m_host.PostMessage(WM_TRANSFER_TIMER_PERIOD, nMilliseconds, 0);
}

int CTransferDialogLogic::MessageBox(const std::string& text, UINT nType) {
  return m_frame.MessageBoxOver(m_host.BoxOwner(), text.c_str(), nType);
}

void CTransferDialogLogic::ReportDeviceError(const std::string& text, UINT nType) {
  m_frame.ReportDeviceError(text, nType);
}

bool CTransferDialogLogic::OpenFile(CTransferFile& file, const std::string& path) {
  if (file.Open(path)) return true;
  MessageBox(FormatText("Error opening file %s.", path.c_str()), MB_ICONERROR);
  return false;
}

// An empty message is dropped without reaching the frame.
void CTransferDialogLogic::SendToDevice(const CHostMessage& message) {
  if (message.IsEmpty()) return;
  m_frame.WriteToDevice(message.GetBytes());
}

void CTransferDialogLogic::ReportTx(const TransferStatus& status) {
  m_frame.OnTxStatus(status);
}

void CTransferDialogLogic::ReportTxTotals(const TransferStatus& status) {
  m_frame.OnTxTotals(status);
}
