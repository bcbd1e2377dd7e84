// WM_APP+1 to +20 through the frame: each reply to the dialog that waits
// for it, transfer status to the view, the enable switches, and the flash
// reply that arrives with no flash dialog open.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testsandbox.h>

#include <map>

#include "app/MessageRouting.h"

namespace {

// A dialog window that records what reaches it.
class CRecordingDialogWnd : public CWnd {
 public:
  explicit CRecordingDialogWnd(std::vector<std::pair<RoutedDialog, UINT>>& log, RoutedDialog self)
      : m_log(log), m_self(self) {
    CreateEx(0, AfxRegisterWndClass(0), "dialog", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  }
  ~CRecordingDialogWnd() override {
    if (m_hWnd) DestroyWindow();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_APP) {
      m_log.emplace_back(m_self, message);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::vector<std::pair<RoutedDialog, UINT>>& m_log;
  RoutedDialog m_self;
};

class CTargets : public CFrameMessageRouting {
 public:
  void WriteToDevice(std::span<const BYTE> bytes) override { m_writes.emplace_back(bytes.begin(), bytes.end()); }
  HWND GetDialogWindow(RoutedDialog dialog) override {
    auto it = m_open.find(dialog);
    return it == m_open.end() ? nullptr : it->second->m_hWnd;
  }
  void UpdateTxTransferPane(const TransferStatus* p) override { m_view.emplace_back("tx", p); }
  void AddTxTotals(const TransferStatus* p) override { m_view.emplace_back("totals", p); }
  int MessageBox(LPCSTR text, UINT type) override {
    m_boxes.emplace_back(text, type);
    return IDOK;
  }
  DeviceState& GetDeviceState() override { return m_device; }

  void Open(RoutedDialog d) { m_open[d] = std::make_unique<CRecordingDialogWnd>(m_log, d); }
  void Close(RoutedDialog d) { m_open.erase(d); }

  std::vector<std::vector<BYTE>> m_writes;
  std::vector<std::pair<std::string, const TransferStatus*>> m_view;
  std::vector<std::pair<std::string, UINT>> m_boxes;
  std::vector<std::pair<RoutedDialog, UINT>> m_log;
  std::map<RoutedDialog, std::unique_ptr<CRecordingDialogWnd>> m_open;
  DeviceState m_device;
};

const RoutedDialog kAll[] = {RoutedDialog::PhyParams,     RoutedDialog::SendMessage,   RoutedDialog::SendFile,
                             RoutedDialog::FirmwareFlash, RoutedDialog::MacSettings,   RoutedDialog::G3MacSettings,
                             RoutedDialog::G3AdpSettings, RoutedDialog::SystemConfig};

}  // namespace

TEST(Routing, EachReplyReachesTheDialogsThatWaitForIt) {
  using D = RoutedDialog;
  struct Case {
    UINT message;
    std::vector<D> receivers;
  } cases[] = {
      {WM_APP + 2, {D::PhyParams}},
      {WM_APP + 3, {D::SendMessage}},
      {WM_APP + 7, {D::SendFile}},
      {WM_APP + 11, {D::FirmwareFlash}},
      {WM_APP + 12, {D::MacSettings, D::G3MacSettings, D::G3AdpSettings}},
      {WM_APP + 13, {D::SendFile, D::SendMessage}},
      {WM_APP + 16, {D::SystemConfig}},
      {WM_APP + 17, {D::SystemConfig}},
      {WM_APP + 20, {D::SendFile, D::SendMessage}},
      {WM_APP + 14, {}},
      {WM_APP + 15, {}},
  };
  CTargets targets;
  for (D d : kAll) targets.Open(d);
  BYTE reply[8] = {};
  for (const Case& c : cases) {
    targets.m_log.clear();
    const BOOL handled = targets.RouteFrameMessage(c.message, sizeof reply, reinterpret_cast<LPARAM>(reply));
    EXPECT_EQ(handled, !c.receivers.empty()) << c.message - WM_APP;
    std::vector<std::pair<D, UINT>> expected;
    for (D d : c.receivers) expected.emplace_back(d, c.message);
    EXPECT_EQ(targets.m_log, expected) << c.message - WM_APP;
  }
  // With the dialogs closed, nothing arrives anywhere and nothing fails.
  for (D d : kAll) targets.Close(d);
  targets.m_log.clear();
  for (const Case& c : cases) targets.RouteFrameMessage(c.message, sizeof reply, reinterpret_cast<LPARAM>(reply));
  EXPECT_TRUE(targets.m_log.empty());
  EXPECT_TRUE(targets.m_boxes.empty());
  EXPECT_TRUE(targets.m_writes.empty());
}

TEST(Routing, WritesStatusAndSwitches) {
  CTargets targets;
  const BYTE bytes[] = {1, 0x80, 4, 0, 1, 2, 3, 4};
  EXPECT_TRUE(targets.RouteFrameMessage(WM_APP + 1, sizeof bytes, reinterpret_cast<LPARAM>(bytes)));
  EXPECT_TRUE(targets.RouteFrameMessage(WM_APP + 1, 0, reinterpret_cast<LPARAM>(bytes)));
  ASSERT_EQ(targets.m_writes.size(), 1u);
  EXPECT_EQ(targets.m_writes[0], std::vector<BYTE>(bytes, bytes + 8));

  TransferStatus status{};
  targets.RouteFrameMessage(WM_APP + 4, 0, reinterpret_cast<LPARAM>(&status));
  targets.RouteFrameMessage(WM_APP + 5, 0, reinterpret_cast<LPARAM>(&status));
  EXPECT_EQ(targets.m_view, (std::vector<std::pair<std::string, const TransferStatus*>>{{"tx", &status},
                                                                                       {"totals", &status}}));

  DeviceState& d = targets.m_device;
  targets.RouteFrameMessage(WM_APP + 8, 0, 0);
  EXPECT_FALSE(d.m_bSendFileEnabled);
  EXPECT_TRUE(d.m_bSendMessageEnabled);
  targets.RouteFrameMessage(WM_APP + 8, 5, 0);
  EXPECT_TRUE(d.m_bSendFileEnabled);
  targets.RouteFrameMessage(WM_APP + 10, 0, 0);
  EXPECT_FALSE(d.m_bSendFileEnabled);
  EXPECT_FALSE(d.m_bSendMessageEnabled);
  targets.RouteFrameMessage(WM_APP + 10, 1, 0);
  EXPECT_TRUE(d.m_bSendFileEnabled && d.m_bSendMessageEnabled);
}

TEST(Routing, AFlashReplyWithoutItsDialogWarnsOnlyOfDfuModeAndNeedsItsStatusWord) {
  CTargets targets;
  struct Case {
    std::vector<BYTE> reply;
    bool warns;
  } cases[] = {
      {{0x94, 0x80, 6, 0, 0, 0, 7, 0}, true},
      {{0x94, 0x80, 6, 0, 0, 0, 7, 0, 9, 9}, true},
      {{0x94, 0x80, 6, 0, 0, 0, 0, 0}, false},
      {{0x94, 0x80, 6, 0, 0, 0, 7, 1}, false},
      // Too short to hold the status word: dropped, nothing read past it.
      {{0x94, 0x80, 6, 0, 0, 0, 7}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    targets.m_boxes.clear();
    // A copy of exactly the reply's size, so a read past it is caught.
    std::unique_ptr<BYTE[]> reply(new BYTE[c.reply.size() + (c.reply.empty() ? 1 : 0)]);
    std::copy(c.reply.begin(), c.reply.end(), reply.get());
    targets.RouteFrameMessage(WM_APP + 11, c.reply.size(), reinterpret_cast<LPARAM>(reply.get()));
    if (c.warns) {
      ASSERT_EQ(targets.m_boxes.size(), 1u);
      EXPECT_EQ(targets.m_boxes[0].first, "Unsupported Message, PLC may be in DFU mode.");
      EXPECT_EQ(targets.m_boxes[0].second, static_cast<UINT>(MB_ICONWARNING));
    } else {
      EXPECT_TRUE(targets.m_boxes.empty()) << c.reply.size();
    }
  }
  targets.RouteFrameMessage(WM_APP + 11, 8, 0);
  EXPECT_TRUE(targets.m_boxes.empty());
}
