#include "app/MessageRouting.h"

#include <win32.h>

namespace {

void Forward(IRoutingTargets& targets, RoutedDialog dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hWnd = targets.GetDialogWindow(dialog);
  if (hWnd && ::IsWindow(hWnd)) ::SendMessage(hWnd, message, wParam, lParam);
}

// The status word of a flash reply lies at byte 6; a shorter reply has
// none and is dropped.
constexpr WPARAM kFlashStatusEnd = 8;
constexpr WORD kFlashStatusUnsupported = 7;

}  // namespace

BOOL RouteFrameMessage(IRoutingTargets& targets, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_APP + 1:
      if (wParam != 0 && lParam != 0) {
        targets.WriteToDevice(std::span<const BYTE>(reinterpret_cast<const BYTE*>(lParam), wParam));
      }
      return TRUE;
    case WM_APP + 2: Forward(targets, RoutedDialog::PhyParams, message, wParam, lParam); return TRUE;
    case WM_APP + 3: Forward(targets, RoutedDialog::SendMessage, message, wParam, lParam); return TRUE;
    case WM_APP + 4: targets.UpdateTxTransferPane(reinterpret_cast<const TransferStatus*>(lParam)); return TRUE;
    case WM_APP + 5: targets.AddTxTotals(reinterpret_cast<const TransferStatus*>(lParam)); return TRUE;
    case WM_APP + 7: Forward(targets, RoutedDialog::SendFile, message, wParam, lParam); return TRUE;
    case WM_APP + 8: targets.GetDeviceState().m_bSendFileEnabled = wParam != 0; return TRUE;
    case WM_APP + 10:
      targets.GetDeviceState().m_bSendFileEnabled = wParam != 0;
      targets.GetDeviceState().m_bSendMessageEnabled = wParam != 0;
      return TRUE;
    case WM_APP + 11: {
      const HWND hFlash = targets.GetDialogWindow(RoutedDialog::FirmwareFlash);
      if (hFlash && ::IsWindow(hFlash)) {
        ::SendMessage(hFlash, message, wParam, lParam);
      } else if (lParam != 0 && wParam >= kFlashStatusEnd) {
        const BYTE* data = reinterpret_cast<const BYTE*>(lParam);
        if ((data[6] | (data[7] << 8)) == kFlashStatusUnsupported) {
          targets.MessageBox("Unsupported Message, PLC may be in DFU mode.", MB_ICONWARNING);
        }
      }
      return TRUE;
    }
    case WM_APP + 12:
      // The settings dialogs are modal: at most one of them is open.
      Forward(targets, RoutedDialog::MacSettings, message, wParam, lParam);
      Forward(targets, RoutedDialog::G3MacSettings, message, wParam, lParam);
      Forward(targets, RoutedDialog::G3AdpSettings, message, wParam, lParam);
      return TRUE;
    case WM_APP + 13:
    case WM_APP + 20:
      Forward(targets, RoutedDialog::SendFile, message, wParam, lParam);
      Forward(targets, RoutedDialog::SendMessage, message, wParam, lParam);
      return TRUE;
    case WM_APP + 16:
    case WM_APP + 17: Forward(targets, RoutedDialog::SystemConfig, message, wParam, lParam); return TRUE;
    default: return FALSE;
  }
}
