#include "transfer/DialogLogic.h"

const DialogControl& CDialogControls::Get(int id) const {
  static const DialogControl kDefault;
  auto it = m_controls.find(id);
  return it == m_controls.end() ? kDefault : it->second;
}

DialogControl& CDialogControls::At(int id) {
  return m_controls[id];
}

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

void CTransferDialogLogic::OnTimerPeriod(WPARAM nMilliseconds) {
  m_host.KillTimer(kTransferTimerId);
  m_host.SetTimer(kTransferTimerId, static_cast<UINT>(nMilliseconds));
}

void CTransferDialogLogic::ScheduleStep(DWORD nMilliseconds) {
  m_host.PostMessage(WM_TRANSFER_TIMER_PERIOD, nMilliseconds, 0);
}

int CTransferDialogLogic::MessageBox(const std::string& text, UINT nType) {
  return m_frame.MessageBox(text.c_str(), nullptr, nType);
}

void CTransferDialogLogic::SendToDevice(const CHostMessage& message) {
  if (message.IsEmpty()) return;
  m_frame.SendMessage(WM_APP + 1, message.GetSize(), reinterpret_cast<LPARAM>(message.GetData()));
}

void CTransferDialogLogic::ReportTx(const TransferStatus& status) {
  m_frame.SendMessage(WM_APP + 4, 0, reinterpret_cast<LPARAM>(&status));
}

void CTransferDialogLogic::ReportTxTotals(const TransferStatus& status) {
  m_frame.SendMessage(WM_APP + 5, 0, reinterpret_cast<LPARAM>(&status));
}
