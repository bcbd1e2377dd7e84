/*
 * Sends the edit's text to the peer as one packet and lets the device's answers enable the Send
 * button again. OnSend stores the device's RPY setting in m_bRpy, and the two answer handlers go
 * by that stored value, not by the device's current one. While the dialog is hidden both handlers
 * return at once, and OnShowWindow enables Send when it is shown again.
 */
#include "transfer/SendMessageLogic.h"

#include "model/Text.h"
#include "transfer/DataTransfer.h"

CSendMessageLogic::CSendMessageLogic(IMainFrame& frame, IDialogHost& host) : CTransferDialogLogic(frame, host) {
  m_controls.Enable(IDC_RECEIVED, true);
}

void CSendMessageLogic::OnShowWindow(bool bShow) {
  m_bVisible = bShow;
  if (bShow) m_controls.Enable(IDC_SEND, true);
}

void CSendMessageLogic::OnSend() {
  const std::string& text = m_controls.GetText(IDC_MESSAGE);
  DeviceState& device = Device();
  m_bRpy = device.m_bRpyFlowControl;
  // The flags take the counter before it goes up, so the first message uses 0 and a failed build
  // uses up no number.
  const CHostMessage message = BuildTextMessage(device, text, GetTransferFlags(m_nMessageCounter, m_bRpy));
  if (message.IsEmpty()) {
    MessageBox("Out of memory!", MB_ICONERROR);
    return;
  }
  ++m_nMessageCounter;
  SendToDevice(message);
  TransferStatus totals;
  totals.m_nTotalTxPackets = 1;
  totals.m_nTotalTxMessages = 1;
  totals.m_nTotalTxBytes = message.GetLengthField();
  ReportTxTotals(totals);
}

void CSendMessageLogic::OnClose() {
  m_host.ShowWindow(false);
}

void CSendMessageLogic::OnTextReceived(std::span<const BYTE> text) {
  m_host.ShowWindow(true);
  m_controls.SetText(IDC_RECEIVED, std::string(text.begin(), text.end()));
  // No acknowledgement here: the dispatcher sends the one the device asked
  // for, and a second would be taken as the answer to something else.
}

void CSendMessageLogic::OnSendConfirmation(WORD status) {
  if (!m_bVisible) return;
  if (status != 0) ReportDeviceError(FormatText("Packet Send returned error %#x.", status), MB_ICONERROR);
  // Under RPY the confirmation is not enough; OnRpyAcknowledgement enables Send instead.
  if (!m_bRpy) m_controls.Enable(IDC_SEND, true);
}

void CSendMessageLogic::OnRpyAcknowledgement(BYTE /*tag*/) {
  if (!m_bVisible) return;
  if (m_bRpy) {
    m_controls.Enable(IDC_SEND, true);
  } else {
    ReportDeviceError("ERROR!  Received RPY acknowledgement, but not set to use RPY!", MB_ICONERROR);
  }
}
