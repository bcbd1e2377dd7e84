// The windows of the transfer dialogs: Transfer Messages (179) and Send
// file (12), modeless and made hidden by the frame; Firmware Flash (186)
// and MAC Command (16), modal. Their logic is in transfer/ and model/.
#pragma once

#include "dialogs/LogicDialog.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SendFileLogic.h"
#include "transfer/SendMessageLogic.h"

class CSendMessageDlg : public CModelessDialog {
 public:
  enum { IDD = CSendMessageLogic::IDD };
  CSendMessageDlg(IMainFrame& frame, CWnd* pParent = nullptr);
  CSendMessageLogic& Logic() { return m_logic; }

 protected:
  // The message edit takes at most 80 characters.
  void ValidateControl(CDataExchange* pDX, int nID) override;
  BOOL OnControl(int nID, int nCode) override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void PlaceOnShow() override;

 private:
  CSendMessageLogic m_logic;
};

class CSendFileDlg : public CModelessDialog {
 public:
  enum { IDD = CSendFileLogic::IDD };
  CSendFileDlg(IMainFrame& frame, CWnd* pParent = nullptr);
  CSendFileLogic& Logic() { return m_logic; }

 protected:
  void OnInitLogic() override;
  BOOL OnControl(int nID, int nCode) override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void PlaceOnShow() override;

 private:
  void OnBrowse();
  CSendFileLogic m_logic;
};

class CFirmwareFlash : public CLogicDialog {
 public:
  enum { IDD = CFirmwareFlashLogic::IDD };
  explicit CFirmwareFlash(IMainFrame& frame);
  CFirmwareFlashLogic& Logic() { return m_logic; }

 protected:
  void OnInitLogic() override;
  BOOL OnControl(int nID, int nCode) override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Close, Escape and the close box all go through the logic's close.
  void OnCancel() override;
  void OnOK() override {}

 private:
  void OnBrowse();
  CFirmwareFlashLogic m_logic;
};

class CMacCommandDlg : public CLogicDialog {
 public:
  enum { IDD = 16, IDC_COMMAND = 1128 };
  explicit CMacCommandDlg(IMainFrame& frame);

 protected:
  BOOL OnControl(int nID, int nCode) override;
  // Send (the default button, IDOK) sends and stays open.
  void OnOK() override;
};

// A file-open dialog over the window; the chosen path, or empty.
std::string BrowseForFile(HWND hOwner, const char* title, const char* filter, const std::string& start);
