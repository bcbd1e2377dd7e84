/*
 * Carries calls one way and events the other between the program and the hosted control. Each
 * wrapper method becomes a property access or a method call by dispatch id, and the port
 * connection goes through a thin adapter that first looks whether a control exists. Events arrive
 * through the hidden dialog's sink map: packets go straight on to the view, while a text about a
 * lost line becomes a message posted to the parent.
 */
#include "dialogs/QuibXHost.h"

#include <ControlIds.h>

#include "model/MainFrame.h"
#include "model/ZerovidView.h"

CString CQuibX::GetInfo() {
  CString s;
  GetProperty(PACKETCTL_DISPID_INFO, VT_BSTR, &s);
  return s;
}

void CQuibX::SetInfo(LPCSTR lpszInfo) {
  SetProperty(PACKETCTL_DISPID_INFO, VT_BSTR, lpszInfo);
}

CString CQuibX::GetConnect() {
  CString s;
  GetProperty(PACKETCTL_DISPID_CONNECT, VT_BSTR, &s);
  return s;
}

void CQuibX::SetConnect(LPCSTR lpszChainInfo) {
  // The control can raise OnConnectChanged from inside this property call, so the count goes up
  // before it and down after it; OnConnectChanged drops texts while it is above zero.
  ++m_nChangingConnection;
  SetProperty(PACKETCTL_DISPID_CONNECT, VT_BSTR, lpszChainInfo);
  --m_nChangingConnection;
}

CString CQuibX::Browse(LPCSTR lpszDefault) {
  CString s;
  InvokeHelper(QUIBX_DISPID_BROWSE, DISPATCH_METHOD, VT_BSTR, &s, EVENT_PARAM(VTS_BSTR), lpszDefault);
  return s;
}

long CQuibX::Write(const VARIANT& data) {
  long result = 0;
  InvokeHelper(QUIBX_DISPID_WRITE, DISPATCH_METHOD, VT_I4, &result, EVENT_PARAM(VTS_VARIANT), &data);
  return result;
}

long CQuibX::Write(std::span<const BYTE> bytes) {
  COleSafeArray array;
  // The array must outlive the call below, so it is cleared only once Write has returned.
  array.CreateOneDim(VT_UI1, static_cast<DWORD>(bytes.size()), bytes.data());
  const long result = Write(static_cast<const VARIANT&>(array));
  array.Clear();
  return result;
}

short CQuibX::ChangeSettings(LPCSTR lpszSettings) {
  short result = 0;
  InvokeHelper(QUIBX_DISPID_CHANGESETTINGS, DISPATCH_METHOD, VT_I2, &result, EVENT_PARAM(VTS_BSTR), lpszSettings);
  return result;
}

void CQuibX::SetupDialog(long hWndParent) {
  InvokeHelper(QUIBX_DISPID_SETUPDIALOG, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I4), hWndParent);
}

short CQuibX::RequestPacket(short nType) {
  short result = 0;
  InvokeHelper(QUIBX_DISPID_REQUESTPACKET, DISPATCH_METHOD, VT_I2, &result, EVENT_PARAM(VTS_I2), nType);
  return result;
}

short CQuibX::ClearPackets() {
  short result = 0;
  InvokeHelper(QUIBX_DISPID_CLEARPACKETS, DISPATCH_METHOD, VT_I2, &result, EVENT_PARAM(VTS_NONE));
  return result;
}

std::string CQuibXConnection::GetConnect() {
  // Without a control the answer is the same empty string as for no connection.
  if (!m_control.GetControlUnknown()) return {};
  return static_cast<LPCSTR>(m_control.GetConnect());
}

void CQuibXConnection::SetConnect(const std::string& chainInfo) {
  if (m_control.GetControlUnknown()) m_control.SetConnect(chainInfo.c_str());
}

// The VTS lists must match the handlers' parameters in order and type, as the arguments are
// unpacked by them.
BEGIN_EVENTSINK_MAP(CDravelXWrapper, CDialog)
  ON_EVENT(CDravelXWrapper, CDravelXWrapper::IDC_QUIBX, QUIBX_EVENTID_ONPACKET, OnPacket,
           VTS_I2 VTS_I2 VTS_I2 VTS_VARIANT)
  ON_EVENT(CDravelXWrapper, CDravelXWrapper::IDC_QUIBX, QUIBX_EVENTID_ONCONNECTCHANGED, OnConnectChanged, VTS_BSTR)
END_EVENTSINK_MAP()

void CDravelXWrapper::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_QUIBX, m_quibx);
}

void CDravelXWrapper::OnPacket(short nType, short nTag, short nLength, const VARIANT& data) {
  if (m_pView) m_pView->OnDevicePacket(nType, nTag, nLength, data);
}

void CDravelXWrapper::OnConnectChanged(LPCTSTR lpszConnectInfo) {
  if (lpszConnectInfo == nullptr || !IsLineGoneText(lpszConnectInfo)) return;
  CWnd* parent = GetParent();
  if (parent == nullptr || !m_quibx.GetControlUnknown()) return;
  // A text raised while the connection changes is the old line's last word
  // (the server's call comes in while the control lets that line go), and
  // the connection it would name is already the new one.
  if (m_quibx.IsChangingConnection()) return;
  // The port is let go after this event: not inside the control's call.
  const int port = GetChainInfoPort(static_cast<LPCSTR>(m_quibx.GetConnect()));
  // A result of 0 or less names no port and posts nothing; port 3 travels as wParam 3.
  if (port > 0) parent->PostMessage(WM_PORT_LINE_GONE, static_cast<WPARAM>(port), 0);
}
