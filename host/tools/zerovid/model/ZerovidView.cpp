// The receive dispatcher and the view's plumbing.
#include "model/ZerovidView.h"

#include <com.h>

#include <algorithm>

#include "model/Text.h"
#include "protocol/HostMessage.h"

namespace {

// Reads a little-endian word, so bytes 34 12 give 0x1234. When fewer than two bytes remain it
// returns false and leaves value unchanged.
bool ReadWordAt(std::span<const BYTE> data, size_t offset, WORD& value) {
  if (offset > data.size() || data.size() - offset < 2) return false;
  value = static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
  return true;
}

}  // namespace

CZerovidView::CZerovidView() = default;
CZerovidView::~CZerovidView() = default;

// Can be called again at any time: pointers already set are kept, and missing ones are asked for
// again, so a pane created later is picked up. The result does not cover the data, transfer, PHY
// PIB and MAC PIB panes, so code that writes to those has to test the pointer itself.
BOOL CZerovidView::AttachPanes() {
  if (m_pMainFrame == nullptr) return FALSE;
  auto pane = [this](IInformationPane*& p, FramePane which) {
    if (p == nullptr) p = m_pMainFrame->GetPane(which);
  };
  pane(m_pDataPane, FramePane::Data);
  pane(m_pStatisticsPane, FramePane::Statistics);
  pane(m_pElementaryStreamPane, FramePane::ElementaryStream);
  pane(m_pChannelInfoPane, FramePane::ChannelInfo);
  pane(m_pNetworkInfoPane, FramePane::NetworkInfo);
  pane(m_pTransferInfoPane, FramePane::TransferInfo);
  pane(m_pPhyPibPane, FramePane::PhyPib);
  pane(m_pMacPibPane, FramePane::MacPib);
  pane(m_pSystemInfoPane, FramePane::SystemInfo);
  pane(m_pPidMappingPane, FramePane::PidMapping);
  if (m_pPerChartBar == nullptr) m_pPerChartBar = m_pMainFrame->GetChartBar(FrameChartBar::Per);
  if (m_pBerChartBar == nullptr) m_pBerChartBar = m_pMainFrame->GetChartBar(FrameChartBar::Ber);
  if (m_pPowerChartBar == nullptr) m_pPowerChartBar = m_pMainFrame->GetChartBar(FrameChartBar::Power);
  return m_pStatisticsPane && m_pPerChartBar && m_pBerChartBar && m_pPowerChartBar && m_pElementaryStreamPane &&
         m_pChannelInfoPane && m_pNetworkInfoPane && m_pSystemInfoPane && m_pPidMappingPane;
}

void CZerovidView::DeleteCategoryItems(IInformationPane* pPane, int nCategory) {
  if (pPane == nullptr) return;
  HTREEITEM hFirst = pPane->GetItem(nCategory, 0);
  // No item 0: nothing to keep and nothing to walk from. (A null handle
  // would name the whole tree to the tree control.)
  if (hFirst == nullptr) return;
  // Asks for the sibling of item 0 each time, because hNext is gone once it is deleted. A failed
  // deletion must end the loop, or the same item would come back forever.
  for (HTREEITEM hNext = pPane->GetNextSibling(hFirst); hNext != nullptr; hNext = pPane->GetNextSibling(hFirst)) {
    if (!pPane->DeleteItem(hNext)) break;
  }
}

// Clears the transfer totals only; the names, counts and times of a current transfer stay.
void CZerovidView::OnInitialUpdate() {
  std::fill(std::begin(m_anReportCounters), std::end(m_anReportCounters), 0);
  m_nBadCrcReplies = 0;
  TransferStatus& t = m_Transfer;
  t.m_nTotalTxPackets = t.m_nTotalTxBytes = t.m_nTotalTxFiles = t.m_nTotalTxAborts = 0;
  t.m_nTotalTxErrors = t.m_nTotalTxResends = t.m_nTotalTxMessages = t.m_nTotalTxSeconds = 0;
  t.m_nTotalRxPackets = t.m_nTotalRxBytes = t.m_nTotalRxFiles = t.m_nTotalRxMessages = 0;
  t.m_nTotalRxAborts = t.m_nTotalRxCrcErrors = t.m_nTotalRxMissing = t.m_nTotalRxSeconds = 0;
}

// Returns as soon as the text is handed to the frame, so IDOK is not a person's answer. Without a
// frame the text is dropped and the result is 0.
int CZerovidView::MessageBox(const std::string& text, UINT nType, LPCTSTR lpszCaption) {
  if (m_pMainFrame == nullptr) return 0;
  m_pMainFrame->ReportDeviceError(text, nType, lpszCaption);
  return IDOK;
}

void CZerovidView::OnDevicePacket(SHORT nType, SHORT nTag, SHORT nLength, const VARIANT& varData) {
  // Only a one-dimensional byte array carries a message.
  if (varData.vt != (VT_ARRAY | VT_UI1) || varData.parray == nullptr) return;
  SAFEARRAY* psa = varData.parray;
  if (SafeArrayGetDim(psa) != 1) return;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) return;
  // Bounds are inclusive: 0 to 45 means 46 bytes, and an upper bound below the lower one means
  // none. Widening first keeps the difference from overflowing a LONG.
  const size_t count = upper >= lower ? static_cast<size_t>(static_cast<LONGLONG>(upper) - lower + 1) : 0;
  void* pData = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &pData))) return;
  // The span points into the locked array, so handlers must finish with it before
  // SafeArrayUnaccessData releases the lock.
  OnDevicePacket(nType, nTag, nLength, std::span<const BYTE>(static_cast<const BYTE*>(pData), pData ? count : 0));
  SafeArrayUnaccessData(psa);
}

// Trims the data to its real length, checks the CRC words, tells the frame, and then hands the
// message to the handler for its type. The checks come first so that a damaged message changes no
// device state or pane beyond the bad-CRC count.
void CZerovidView::OnDevicePacket(SHORT nType, SHORT nTag, SHORT nLength, std::span<const BYTE> data) {
  if (!AttachPanes()) return;
  if (m_pMainFrame == nullptr) return;
  // As an unsigned word a negative type becomes large, -1 being 65535, so the range test below
  // rejects it too.
  const WORD type = static_cast<WORD>(nType);
  if (type > FIRMWARE_FLASH) return;
  // The length field says how many bytes follow the header; a handler never
  // looks past what actually arrived.
  const UINT length = static_cast<UINT>(std::min<size_t>(static_cast<WORD>(nLength), data.size()));
  data = data.first(length);
  const BYTE tag = static_cast<BYTE>(nTag);
  // A message of the CRC family whose CRC words do not match what arrived
  // was changed on the way: it is dropped, never shown as the device's
  // data. A word of 0 is one the sender left out.
  if (!HostCrcsMatch(static_cast<BYTE>(type), tag, static_cast<WORD>(nLength), data)) {
    ++m_nBadCrcReplies;
    if (m_pStatisticsPane != nullptr) m_pStatisticsPane->SetItemInt(1, 6, static_cast<int>(m_nBadCrcReplies));
    m_pMainFrame->OnBadCrcReply(static_cast<BYTE>(type));
    return;
  }
  m_pMainFrame->OnReplyHandled(static_cast<BYTE>(type));
  DeviceState& device = m_pMainFrame->GetDeviceState();
  CReplyReaders& readers = m_pMainFrame->ReplyReaders();
  WORD status = 0;

  switch (type) {
    case DATA_TRANSFER:
      if (length == kHostCrcsSize) {
        // An empty one is an RPY acknowledgement for the transfer dialogs.
        readers.OnRpyAcknowledgement(tag);
        break;
      }
      // Too short for the CRC words; without this test the subspan below would start past the end.
      if (length < kHostCrcsSize) break;
      OnDataTransfer(data.subspan(kHostCrcsSize));
      // The acknowledgement follows the hand-over of the payload, and needs both the flag in this
      // message and RPY flow control on the device.
      if ((tag & kHostFlagAckRequest) && device.m_bRpyFlowControl) {
        m_pMainFrame->WriteToDevice(BuildDataTransferAck().GetBytes());
      }
      break;
    case GET_SYSTEM_INFO:
      // Only warns: a short reply still goes to both readers below, which must cope with missing
      // fields.
      if (length < kMinSystemInfoLength) {
        MessageBox(FormatText("Invalid GET_SYSTEM_INFO packet received, length %u, expected at least %u.", length,
                              kMinSystemInfoLength),
                   MB_ICONWARNING);
      }
      OnSystemInfo(data, length);
      readers.OnSystemInfoReply(data);
      break;
    case GET_PHY_PIB:
      OnPhyPibReply(length, data);
      break;
    case GET_MAC_PIB:
      OnMacPibReply(length, data);
      break;
    case RESET_DEVICE:
      // A reply too short to hold the status word is passed over without a message, here and in
      // the similar cases below.
      if (ReadWordAt(data, 4, status) && status != 0) {
        MessageBox(FormatText("Error 0x%04x trying to reset/shutdown device.", status), MB_ICONWARNING);
      }
      break;
    case UNNAMED_07:
    case UNNAMED_0A:
    case UNNAMED_0B:
      // Asked for, and nothing comes of them.
      break;
    case SET_SYSTEM_CONFIG:
      if (ReadWordAt(data, 4, status) && status != 0 && status != 5) {
        MessageBox(FormatText("Error 0x%04x setting system configuration.", status), MB_ICONWARNING);
      }
      break;
    case SET_MAC_PIB:
      if (ReadWordAt(data, 4, status) && status != 0) {
        MessageBox(FormatText("Error 0x%04x setting MAC PIB.", status), MB_ICONWARNING);
      }
      break;
    case LINK_QUALITY_REPORT:
      OnLinkQualityReport(data, length);
      break;
    case CHANNEL_SYNC_STATUS:
      OnChannelSyncStatus(data);
      break;
    case ESTIMATION_PERIODS:
      SetEstimationPeriods(data);
      ShowEstimationPeriods(data);
      break;
    case GET_PHY_PARAMS:
      readers.OnPhyParamsReply(data);
      break;
    case SET_PHY_TX_SYSTEM_PARAMS:
    case SET_PHY_RX_SYSTEM_PARAMS:
    case SET_PHY_TX_TEST_MODE:
    case SET_PHY_RX_TEST_MODE: {
      static const char* const kErrors[] = {
          "Error setting PHY TX System Parameters.",
          "Error setting PHY RX System Parameters.",
          "Error setting PHY TX Test Mode.",
          "Error setting PHY RX Test Mode.",
      };
      // The type is the index into kErrors, so the four message codes must stay consecutive and in
      // the order of the texts. The status is at offset 0 here, not 4 as in the replies above.
      if (ReadWordAt(data, 0, status) && status != 0) MessageBox(kErrors[type - SET_PHY_TX_SYSTEM_PARAMS], MB_ICONWARNING);
      break;
    }
    case MAC_COMMAND:
      if (ReadWordAt(data, 0, status) && status != 0) MessageBox("Error sending MAC Command.", MB_ICONWARNING);
      break;
    case FIRMWARE_FLASH:
      // With no flash dialog to take it, a reply that says the device runs
      // its boot loader is worth a word: nothing else answers then.
      if (!readers.OnFlashReply(data) && ReadWordAt(data, kFlashReplyStatusAt, status) &&
          status == FlashReplyDfuMode) {
        MessageBox("Unsupported Message, PLC may be in DFU mode.", MB_ICONWARNING);
      }
      break;
    default:
      break;
  }
}
