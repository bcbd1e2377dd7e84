// Zerovid stations for transfer tests: each is one host (frame, view with
// the data transfer layer, the message, file and flash dialogs' logic on
// manual-clock windows) joined to its own fake modem; a network links two
// stations' modems over a CModemLink and runs everything in one thread on
// the platform's manual clock.
//
// The frame does what Zerovid's main frame does: its writes go to the modem,
// the transfer reports to the view's transfer pane; the file and message
// dialogs (in this order) are among its reply readers for good, the flash
// dialog while it is open; it records the Send File switch and the PHY
// parameter replies.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doubles/ManualDialogHost.h"
#include "fakemodem/FakeModem.h"
#include "fakemodem/ModemLink.h"
#include "model/MainFrame.h"
#include "transfer/DataTransferReceiver.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SendFileLogic.h"
#include "transfer/SendMessageLogic.h"

namespace fakemodem {

// An information pane that keeps each item's value text; lines of free
// text are not kept.
class CStationPane : public IInformationPane {
 public:
  void ResetTree() override { m_values.clear(); }
  void AddCategory(int, LPCTSTR) override {}
  void AddItem(int nCategory, int nItem, LPCTSTR, LPCTSTR) override { m_values[{nCategory, nItem}]; }
  void SetItemText(int nCategory, int nItem, LPCTSTR lpszValue) override;
  void SetItemInt(int nCategory, int nItem, int nValue) override;
  void SetItemDouble(int nCategory, int nItem, double dValue) override;
  HTREEITEM GetItem(int, int) override { return nullptr; }
  HTREEITEM GetNextSibling(HTREEITEM) override { return nullptr; }
  BOOL DeleteItem(HTREEITEM) override { return FALSE; }
  HTREEITEM InsertChild(HTREEITEM, LPCTSTR, LPCTSTR) override { return nullptr; }
  HTREEITEM InsertChildInt(HTREEITEM, LPCTSTR, int) override { return nullptr; }
  HTREEITEM InsertChildHex(HTREEITEM, LPCTSTR, int) override { return nullptr; }
  HTREEITEM InsertChildDouble(HTREEITEM, LPCTSTR, double) override { return nullptr; }
  void ExpandAll() override {}
  void SetTreeRedraw(BOOL) override {}

  // The value of an item, empty when never set.
  std::string Value(int nCategory, int nItem) const;

 private:
  std::map<std::pair<int, int>, std::string> m_values;
};

class CStationChart : public IChartFeed {
 public:
  BOOL AddPoint(double, int, LPCTSTR, COLORREF) override { return TRUE; }
  void AddEmptyPoint(int) override {}
  void AddXLabel(LPCTSTR) override {}
  int GetSampleIndex() override { return m_index; }
  void SetSampleIndex(int nIndex) override { m_index = nIndex; }
  void Redraw() override {}

 private:
  int m_index = 1;
};

class CTransferStation;

class CStationFrame : public IMainFrame {
 public:
  struct Box {
    std::string text;
    UINT type;
  };

  explicit CStationFrame(CTransferStation& station) : m_station(station) { m_readers.Add(&m_phyReplies); }

  DeviceState& GetDeviceState() override { return m_device; }
  IInformationPane* GetPane(FramePane pane) override;
  IChartFeed* GetChartBar(FrameChartBar bar) override;
  void InitMacPibPane() override {}
  void WriteToDevice(std::span<const BYTE> bytes) override;
  CReplyReaders& ReplyReaders() override { return m_readers; }
  void OnTxStatus(const TransferStatus& status) override;
  void OnTxTotals(const TransferStatus& status) override;
  void OnSendFileEnable(bool bEnable) override {
    IMainFrame::OnSendFileEnable(bEnable);
    m_bSendFileCommand = bEnable;
  }
  BOOL PumpMessagesUntil(DWORD dwMilliseconds) override {
    m_waits.push_back(dwMilliseconds);
    return TRUE;
  }
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK) override;
  // The stations run no settings dialogs.
  void RequestG3MacPibs() override {}
  void EnsurePointToPointMode() override {}
  void RenewControlSetup() override {}

  CStationPane& TransferInfo() { return m_panes[static_cast<int>(FramePane::TransferInfo)]; }

  DeviceState m_device;
  std::vector<Box> m_boxes;
  // The answer to every yes/no question.
  int m_nBoxAnswer = IDYES;
  std::vector<DWORD> m_waits;
  // What the frame recorded.
  bool m_bSendFileCommand = true;
  std::vector<BYTE> m_lastPhyReply;
  size_t m_nPhyReplies = 0;
  size_t m_nWrites = 0;

 private:
  struct CPhyReplies : IReplyReader {
    explicit CPhyReplies(CStationFrame& frame) : m_frame(frame) {}
    void OnPhyParamsReply(std::span<const BYTE> payload) override {
      ++m_frame.m_nPhyReplies;
      m_frame.m_lastPhyReply.assign(payload.begin(), payload.end());
    }
    CStationFrame& m_frame;
  };

  CTransferStation& m_station;
  CReplyReaders m_readers;
  CPhyReplies m_phyReplies{*this};
  std::map<int, CStationPane> m_panes;
  CStationChart m_charts[3];
};

class CTransferStation {
 public:
  explicit CTransferStation(DeviceModel model = DeviceModel::Make(1));
  ~CTransferStation();
  CTransferStation(const CTransferStation&) = delete;
  CTransferStation& operator=(const CTransferStation&) = delete;

  // Asks the modem for its system information, so the frame knows the
  // device (type, firmware, RPY flow control) as after a connection.
  void Connect();
  // Opens the flash dialog (it reads the replies until it ends).
  void OpenFlashDialog();
  bool IsFlashDialogOpen() const { return m_bFlashOpen; }

  // One round: the dialogs' posted messages and due timers, the modem's
  // clock, host bytes to the modem, device bytes to the host. true when
  // anything moved.
  bool Pump();
  // Pumps until nothing moves at the current time.
  void PumpUntilQuiet();
  // Runs until done() holds, moving the manual clock to the next timed
  // thing whenever nothing moves; false when everything went quiet (or
  // maxMs of clock passed) first.
  bool RunUntil(const std::function<bool()>& done, ULONGLONG maxMs = 3600000);
  // The clock reading of the next timed thing, or ~0.
  ULONGLONG NextDue() const;

  // Sends a host message as a dialog would.
  void Write(const CHostMessage& message);

  CFakeModem modem;
  CStationFrame frame;
  CZerovidView view;
  CDataTransferReceiver receiver{view};
  CManualDialogHost sendFileHost;
  CManualDialogHost sendMessageHost;
  CManualDialogHost flashHost;
  CSendFileLogic sendFile;
  CSendMessageLogic sendMessage;
  CFirmwareFlashLogic flash;

  size_t HostBytesSent() const { return m_hostBytes; }
  size_t DeviceBytesSent() const { return m_deviceBytes; }

 private:
  friend class CStationFrame;
  class CCollector;

  std::unique_ptr<CCollector> m_collector;
  std::vector<Bytes> m_toModem;
  std::vector<Bytes> m_toHost;
  size_t m_hostBytes = 0;
  size_t m_deviceBytes = 0;
  bool m_bFlashOpen = false;
};

// Two stations whose modems share a line.
class CTransferNetwork {
 public:
  CTransferNetwork(DeviceModel first, DeviceModel second);
  ~CTransferNetwork();

  // Connects both stations and shows the file and message dialogs.
  void Connect();
  // Runs until done() holds, moving the manual clock to the next timed
  // thing whenever nothing moves; false when everything went quiet (or
  // maxMs of clock passed) first.
  bool RunUntil(const std::function<bool()>& done, ULONGLONG maxMs = 3600000);

  CTransferStation a;
  CTransferStation b;
  CModemLink link;
};

}  // namespace fakemodem
