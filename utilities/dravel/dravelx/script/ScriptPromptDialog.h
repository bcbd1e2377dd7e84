// The windows a script opens: the data prompt (dialog 145) and the message
// box of MsgBox. Both run modal on the script thread.
#pragma once

#include <mfc.h>

#include <string>

#include "script/ScriptOwner.h"

namespace dravelx {

// Ids of dialog 145 (res/prompt.rc).
enum : UINT {
  IDD_SCRIPT_PROMPT = 145,
  IDC_PROMPT_LABEL = 1001,
  IDC_PROMPT_VALUE = 1011,
  IDC_PROMPT_USE_DEFAULTS = 1021,
};

// What the prompt decides, apart from its window: the label it shows, whether
// it offers "Continue With Default", and the answer each button gives.
class CDataEntryModel {
 public:
  explicit CDataEntryModel(CScriptSettings& settings) : m_settings(settings) {}

  // The text for the label control; empty keeps the template's own.
  std::string LabelText() const;
  BOOL IsDefaultButtonEnabled() const { return m_settings.m_bAnswerWithDefaults ? FALSE : TRUE; }
  // "Continue With Default": later prompts take their defaults unasked, and
  // this one answers with the value it opened with, whatever was typed.
  int ContinueWithDefault();

  std::string m_strValue;
  std::string m_strLabel;

 private:
  CScriptSettings& m_settings;
};

class CDataEntryDlg : public CDialog {
 public:
  explicit CDataEntryDlg(CScriptSettings& settings, CWnd* pParent = nullptr);

  CDataEntryModel m_model;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnContinueWithDefault();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strEdit;
};

// The script's user interface on real windows. The template comes from the
// given module (the control module's resources), else from the resource
// handle as the dialog class finds it; the message box is owned by the given
// window (the host's main window), if any.
class CScriptDialogUi : public IScriptUserInterface {
 public:
  CScriptDialogUi(HINSTANCE hResources = nullptr, HWND hOwner = nullptr) : m_hResources(hResources), m_hOwner(hOwner) {}

  int Prompt(ScriptPromptRequest& request, CScriptSettings& settings) override;
  int MessageBox(const std::string& strText, const std::string& strCaption,
                 const std::atomic<bool>* pStop = nullptr) override;

 private:
  HINSTANCE m_hResources;
  HWND m_hOwner;
};

}  // namespace dravelx
