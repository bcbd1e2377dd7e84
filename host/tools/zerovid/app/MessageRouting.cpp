/*
 * Dispatches the frame's WM_APP messages through a table of member functions. Replies meant for a
 * dialog are sent on, with the same number and parameters, to that dialog's window. The remaining
 * messages write to the device, update the transfer figures or set the enable flags in the device
 * state. Nothing is queued: a reply whose dialog has no window is dropped, apart from one flash
 * status that brings up a warning.
 */
#include "app/MessageRouting.h"

#include <win32.h>

#include <algorithm>

namespace {

using R = CFrameMessageRouting;

// The numbers have gaps: WM_APP + 6, for example, has no entry, so RouteFrameMessage answers FALSE
// for it. A new message needs a row here as well as its handler.
constexpr R::MessageEntry kMessages[] = {
    {WM_APP + 1, &R::OnWriteToDevice},     {WM_APP + 2, &R::OnPhyParamsReply},
    {WM_APP + 3, &R::OnTextMessage},       {WM_APP + 4, &R::OnTxStatus},
    {WM_APP + 5, &R::OnTxTotals},          {WM_APP + 7, &R::OnFileReply},
    {WM_APP + 8, &R::OnSendFileEnable},    {WM_APP + 10, &R::OnTransferEnable},
    {WM_APP + 11, &R::OnFlashReply},       {WM_APP + 12, &R::OnMacPibReply},
    {WM_APP + 13, &R::OnRpyAck},           {WM_APP + 16, &R::OnSystemInfoReply},
    {WM_APP + 17, &R::OnSystemConfigReply}, {WM_APP + 20, &R::OnUnexpectedRpyAck},
};

// The status word of a flash reply lies at byte 6; a shorter reply has
// none and is dropped.
constexpr WPARAM kFlashStatusEnd = 8;
constexpr WORD kFlashStatusUnsupported = 7;

}  // namespace

// TRUE means only that a handler ran; its LRESULT is discarded, so a result other than 0 would not
// reach the caller.
BOOL CFrameMessageRouting::RouteFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto it = std::find_if(std::begin(kMessages), std::end(kMessages),
                               [message](const MessageEntry& e) { return e.message == message; });
  if (it == std::end(kMessages)) return FALSE;
  (this->*it->pfnHandler)(wParam, lParam);
  return TRUE;
}

void CFrameMessageRouting::Forward(RoutedDialog dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hWnd = GetDialogWindow(dialog);
  // SendMessage returns only after the dialog has handled the message, so a buffer behind lParam
  // need only live until then. IsWindow catches a handle whose window is already destroyed.
  if (hWnd && ::IsWindow(hWnd)) ::SendMessage(hWnd, message, wParam, lParam);
}

LRESULT CFrameMessageRouting::OnWriteToDevice(WPARAM wParam, LPARAM lParam) {
  // wParam is the byte count and lParam the address; if either is zero, nothing is written.
  if (wParam != 0 && lParam != 0) WriteToDevice(std::span<const BYTE>(reinterpret_cast<const BYTE*>(lParam), wParam));
  return 0;
}

LRESULT CFrameMessageRouting::OnPhyParamsReply(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::PhyParams, WM_APP + 2, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnTextMessage(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::SendMessage, WM_APP + 3, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnTxStatus(WPARAM, LPARAM lParam) {
  UpdateTxTransferPane(reinterpret_cast<const TransferStatus*>(lParam));
  return 0;
}

LRESULT CFrameMessageRouting::OnTxTotals(WPARAM, LPARAM lParam) {
  AddTxTotals(reinterpret_cast<const TransferStatus*>(lParam));
  return 0;
}

LRESULT CFrameMessageRouting::OnFileReply(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::SendFile, WM_APP + 7, wParam, lParam);
  return 0;
}

// Changes the file flag alone, while OnTransferEnable sets the file and message flags together.
LRESULT CFrameMessageRouting::OnSendFileEnable(WPARAM wParam, LPARAM) {
  GetDeviceState().m_bSendFileEnabled = wParam != 0;
  return 0;
}

LRESULT CFrameMessageRouting::OnTransferEnable(WPARAM wParam, LPARAM) {
  GetDeviceState().m_bSendFileEnabled = wParam != 0;
  GetDeviceState().m_bSendMessageEnabled = wParam != 0;
  return 0;
}

// An existing flash dialog gets the reply whatever its length, and the status is examined here
// only without one.
LRESULT CFrameMessageRouting::OnFlashReply(WPARAM wParam, LPARAM lParam) {
  const HWND hFlash = GetDialogWindow(RoutedDialog::FirmwareFlash);
  if (hFlash && ::IsWindow(hFlash)) {
    ::SendMessage(hFlash, WM_APP + 11, wParam, lParam);
  } else if (lParam != 0 && wParam >= kFlashStatusEnd) {
    const BYTE* data = reinterpret_cast<const BYTE*>(lParam);
    // The status is low byte first: bytes 07 00 give 7 and show the warning, while 00 07 give 1792
    // and are ignored.
    if ((data[6] | (data[7] << 8)) == kFlashStatusUnsupported) {
      MessageBox("Unsupported Message, PLC may be in DFU mode.", MB_ICONWARNING);
    }
  }
  return 0;
}

LRESULT CFrameMessageRouting::OnMacPibReply(WPARAM wParam, LPARAM lParam) {
  // The settings dialogs are modal: at most one of them is open.
  Forward(RoutedDialog::MacSettings, WM_APP + 12, wParam, lParam);
  Forward(RoutedDialog::G3MacSettings, WM_APP + 12, wParam, lParam);
  Forward(RoutedDialog::G3AdpSettings, WM_APP + 12, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnRpyAck(WPARAM wParam, LPARAM lParam) {
  // An acknowledgement goes to both send dialogs, since nothing here tells which of them it
  // answers; Forward skips one without a window.
  Forward(RoutedDialog::SendFile, WM_APP + 13, wParam, lParam);
  Forward(RoutedDialog::SendMessage, WM_APP + 13, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnUnexpectedRpyAck(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::SendFile, WM_APP + 20, wParam, lParam);
  Forward(RoutedDialog::SendMessage, WM_APP + 20, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnSystemInfoReply(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::SystemConfig, WM_APP + 16, wParam, lParam);
  return 0;
}

LRESULT CFrameMessageRouting::OnSystemConfigReply(WPARAM wParam, LPARAM lParam) {
  Forward(RoutedDialog::SystemConfig, WM_APP + 17, wParam, lParam);
  return 0;
}
