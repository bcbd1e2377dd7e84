// What a script run reports to the control that owns it, the settings the
// control shares with every run, and the user interface a script may ask.
#pragma once

#include <win/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "dravel_support/DataBuffer.h"

namespace dravelx {

class CScriptSettings {
 public:
  virtual ~CScriptSettings() = default;
  CScriptSettings() = default;
  // Copying takes the text only: the answer-with-defaults flag belongs to the
  // run that set it.
  CScriptSettings(const CScriptSettings& other) : m_strDefaultInfo(other.m_strDefaultInfo) {}
  CScriptSettings& operator=(const CScriptSettings& other) {
    m_strDefaultInfo = other.m_strDefaultInfo;
    return *this;
  }

  std::string m_strDefaultInfo;
  // Not 0: a prompt that has a default takes it without asking. Written by the
  // host before a run and by the prompt's "Continue With Default" on the
  // script thread.
  volatile LONG m_bAnswerWithDefaults = 0;
};

// The reports of an engine. The run reports come from the script thread; the
// variable reports also from the thread that delivers received data and from
// a host that sets a variable. An owner that lives on another thread must
// hand the reports over (see CScriptReportQueue) and never make the caller
// wait for it.
class IScriptOwner {
 public:
  virtual ~IScriptOwner() = default;
  virtual void OnScriptStarted(int nId) = 0;
  // One per run. bSuccess is whether the root had no "Failed" when the run
  // ended; strDescription is the text of "Failed".
  virtual void OnScriptEnded(int nId, BOOL bSuccess, const std::string& strDescription) = 0;
  virtual void OnScriptConnectFailed(int nId, int nReason) = 0;
  // The script thread is about to end; after the last OnScriptEnded.
  virtual void OnScriptCleared(int nId) = 0;
  virtual void OnVariableSet(int nId, const std::string& strName, const CDataBuffer& value) = 0;
  virtual void OnVariableDeleted(int nId, const std::string& strName) = 0;
};

// A report waiting for the owner's thread.
struct ScriptReport {
  enum Kind { started, ended, connectFailed, cleared } kind = ended;
  int nId = 0;
  BOOL bSuccess = TRUE;
  std::string strDescription;
};

// An IScriptOwner that queues the run reports for the thread that owns the
// engine. The script thread only appends and calls the wake function; the
// owner's thread drains the queue and acts on the reports there. One queue
// keeps every ended report of a run ahead of its cleared report. (The
// control posts each report to its thread itself, in the same order.)
class CScriptReportQueue : public IScriptOwner {
 public:
  explicit CScriptReportQueue(std::function<void()> wake = {}) : m_wake(std::move(wake)) {}

  void OnScriptStarted(int nId) override { Push({ScriptReport::started, nId, TRUE, {}}); }
  void OnScriptEnded(int nId, BOOL bSuccess, const std::string& strDescription) override {
    Push({ScriptReport::ended, nId, bSuccess, strDescription});
  }
  void OnScriptConnectFailed(int nId, int) override { Push({ScriptReport::connectFailed, nId, FALSE, {}}); }
  void OnScriptCleared(int nId) override { Push({ScriptReport::cleared, nId, TRUE, {}}); }
  void OnVariableSet(int, const std::string&, const CDataBuffer&) override {}
  void OnVariableDeleted(int, const std::string&) override {}

  // On the owner's thread: hands every queued report, oldest first, to
  // deliver. Reports queued while delivering are handed over in the same call.
  size_t Drain(const std::function<void(const ScriptReport&)>& deliver) {
    size_t n = 0;
    for (;;) {
      ScriptReport r;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_reports.empty()) return n;
        r = std::move(m_reports.front());
        m_reports.pop_front();
      }
      ++n;
      if (deliver) deliver(r);
    }
  }

 private:
  void Push(ScriptReport r) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_reports.push_back(std::move(r));
    }
    if (m_wake) m_wake();
  }

  std::function<void()> m_wake;
  std::mutex m_lock;
  std::deque<ScriptReport> m_reports;
};

// What a prompt shows: the label as the dialog shows it (see
// FormatPromptLabel), the value the edit box starts with, and whether the
// "Continue With Default" button is offered.
struct ScriptPromptRequest {
  std::string strLabel;
  std::string strValue;
  BOOL bDefaultButtonEnabled = TRUE;
  // The run's stop flag (see IScriptUserInterface).
  const std::atomic<bool>* pStop = nullptr;
};

// The windows a script opens, run modal on the script thread. The answers are
// IDOK or IDCANCEL. A stop from another thread ends an open window with
// WM_COMMAND IDCANCEL posted to the script thread's windows; a window that
// opens while the stop flag (pStop) is already raised must end the same way,
// so that the stop never waits for a user.
class IScriptUserInterface {
 public:
  virtual ~IScriptUserInterface() = default;
  // On IDOK, request.strValue holds the answer. The "Continue With Default"
  // button sets the settings' answer-with-defaults flag and answers IDOK with
  // the value unchanged.
  virtual int Prompt(ScriptPromptRequest& request, CScriptSettings& settings) = 0;
  // Information icon, OK and Cancel.
  virtual int MessageBox(const std::string& strText, const std::string& strCaption,
                         const std::atomic<bool>* pStop) = 0;
};

}  // namespace dravelx
