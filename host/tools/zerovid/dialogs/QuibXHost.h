// How Zerovid hosts QuibX: CQuibX, the wrapper window bound to the control,
// makes each operation one dispatch call on it; CDravelXWrapper, a hidden
// dialog on template 155, holds the control as item 1044 and hands its
// OnPacket events to the view once a port connection has named one. Of the
// control's OnConnectChanged texts it takes the one that says the port's
// device is gone, and tells its parent, the frame.
#pragma once

#include <mfc.h>
#include <mfc/olecontainer.h>

#include <span>
#include <string>

#include "model/PortConnection.h"

class CZerovidView;

class CQuibX : public CWnd {
 public:
  CString GetInfo();
  void SetInfo(LPCSTR lpszInfo);
  // Empty when not connected.
  CString GetConnect();
  void SetConnect(LPCSTR lpszChainInfo);
  CString Browse(LPCSTR lpszDefault);
  // A VARIANT holding a one-dimensional array of unsigned bytes.
  long Write(const VARIANT& data);
  long Write(std::span<const BYTE> bytes);
  short ChangeSettings(LPCSTR lpszSettings);
  void SetupDialog(long hWndParent);
  short RequestPacket(short nType);
  short ClearPackets();
  // While SetConnect runs: the control is letting one line go and taking
  // another, and what it raises meanwhile belongs to the line it leaves.
  bool IsChangingConnection() const { return m_nChangingConnection > 0; }

 private:
  int m_nChangingConnection = 0;
};

// The control's members the port connection uses.
class CQuibXConnection : public IQuibXConnection {
 public:
  explicit CQuibXConnection(CQuibX& control) : m_control(control) {}
  std::string GetConnect() override;
  void SetConnect(const std::string& chainInfo) override;
  void ClearPackets() override { m_control.ClearPackets(); }
  void RequestPacket(SHORT nType) override { m_control.RequestPacket(nType); }

 private:
  CQuibX& m_control;
};

class CDravelXWrapper : public CDialog {
 public:
  enum { IDD = 155, IDC_QUIBX = 1044 };
  CDravelXWrapper() : CDialog(IDD, nullptr) {}

  // Modeless, as a child of the frame, never shown.
  BOOL Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

  CQuibX m_quibx;
  // Null until the first port connection: packets before it are dropped.
  CZerovidView* m_pView = nullptr;

  // OnPacket (event 4): type, tag, length, the data; the VARIANT is the
  // control's and lives for the call only.
  void OnPacket(short nType, short nTag, short nLength, const VARIANT& data);
  // OnConnectChanged (event 3): the serial server's text about the line.
  // One that says the device is gone is posted to the parent as
  // WM_PORT_LINE_GONE with the port connected now; the others (settings,
  // the device's sleep, passing line errors), and any that comes while the
  // connection changes, change nothing.
  void OnConnectChanged(LPCTSTR lpszConnectInfo);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The host never closes by a key.
  void OnOK() override {}
  void OnCancel() override {}
  DECLARE_EVENTSINK_MAP()
};
