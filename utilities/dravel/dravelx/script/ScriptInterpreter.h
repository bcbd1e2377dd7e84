// The interpreter of the script language: cuts the script into tokens, files
// them into argument lists, runs blocks, nested statements and library item
// calls, and hands each complete statement to a handler. The handlers that
// reach the outside world (transport, waits, windows) belong to the engine
// class that derives from it.
#pragma once

#include <win/types.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dravel_support/DataBuffer.h"
#include "script/ScriptCommandTable.h"
#include "script/ScriptLimits.h"
#include "script/VariableTable.h"

namespace dravelx {

// One statement's argument list.
struct CScriptArgs {
  long nSavedStart = -1;
  long nSavedLength = 0;
  const ScriptCommandEntry* pSavedEntry = nullptr;
  const ScriptCommandEntry* pCommand = nullptr;  // none for a list begun by a bare value
  std::vector<std::string> words;                // word 0 is the statement's own
  std::vector<CDataBuffer> values;               // parallel to words
  std::string strName;                           // what the handler receives
  std::string strResultText;                     // result read again as script source
  CDataBuffer result{256};
};

class CScriptInterpreter {
 public:
  CScriptInterpreter();
  virtual ~CScriptInterpreter();
  CScriptInterpreter(const CScriptInterpreter&) = delete;
  CScriptInterpreter& operator=(const CScriptInterpreter&) = delete;

  // Counted lifetime: an interpreter deletes itself when the count reaches 0.
  ULONG AddRefInterpreter() { return ++m_nRefs; }
  ULONG ReleaseInterpreter();

  // Copies the text and rewinds; a child call in progress is dropped.
  void SetScriptText(const std::string& text);
  const std::string& GetScriptText() const { return m_strScript; }
  // Back to the first token, keeping variables.
  void Rewind();
  // One step; FALSE when the script has ended.
  BOOL ExecuteNext();
  BOOL ScanToken();
  const ScriptCommandEntry* SkipBlock(bool bStopAtElse);

  // Argument lists.
  void BeginArgumentList(const std::string& word, const ScriptCommandEntry* pEntry, const std::string& name);
  void CloseArgumentList();
  void StartArgument(const std::string& word);
  void AppendToArgument(const std::string& word, const CDataBuffer* pValue);
  void SetResult(const CDataBuffer& value);
  void SetResultText(const std::string& text);
  CScriptArgs* OpenList() { return m_args.empty() ? nullptr : m_args.back().get(); }
  // Number of arguments of the open list (words after word 0).
  int ArgumentCount();
  std::string ArgumentWord(int i);
  std::string ArgumentText(int i);
  LONG ArgumentNumber(int i, BOOL bBigEndian, LONG nDefault);
  const CDataBuffer* ArgumentValue(int i);

  // Variables; a name that begins with "@" is the process-wide variable of
  // the name without it. These serve the host and the tests: a store whose
  // memory cannot be had answers false and leaves the variable as it was.
  bool SetVariableBytes(const std::string& name, const BYTE* pData, UINT nCount);
  bool SetVariableText(const std::string& name, const std::string& text);
  bool SetVariableValue(const std::string& name, const CDataBuffer& value);
  void DeleteVariable(const std::string& name);
  bool VariableExists(const std::string& name);
  std::string GetVariableText(const std::string& name);
  bool GetVariableValue(const std::string& name, CDataBuffer* pValue);
  bool IsBigEndian() { return m_locals.Exists("BigEndians"); }

  // The same for the statements, inside a step: a value whose memory cannot
  // be had raises CScriptFailure, which fails the run.
  void StoreBytes(const std::string& name, const BYTE* pData, UINT nCount);
  void StoreText(const std::string& name, const std::string& text);
  void StoreValue(const std::string& name, const CDataBuffer& value);
  bool LoadVariable(const std::string& name, CDataBuffer* pValue);

  // Compares bytes with a pattern whose labels are wildcards; on a match the
  // bytes under each named label go to the variable of that name (a capture
  // whose memory cannot be had raises CScriptFailure).
  BOOL MatchPattern(const CDataBuffer& pattern, const BYTE* pData, UINT nCount);

  // Whether the run is being stopped: long work looks between its slices.
  bool StopRequested() { return Root()->m_bStop.load(); }

  CScriptInterpreter* Root();
  CScriptInterpreter* GetParent() const { return m_pParent; }
  CScriptInterpreter* GetChild() const { return m_pChild; }
  size_t BlockDepth() const { return m_blocks.size(); }
  HANDLE GetStopEvent() const { return m_hStopEvent; }

  // Operations the engine overrides.
  virtual void OnIncomingData(const BYTE*, UINT) {}
  virtual void WriteToTransport(const BYTE*, UINT) {}
  virtual void QueueWrite(const BYTE*, UINT) {}
  // Base: stops the child and moves to the end of the text. Only the thread
  // that runs the script may call it.
  virtual BOOL StopEngine(BOOL bWait);
  virtual const ScriptCommandEntry* LookupToken(const std::string& token, CDataBuffer& value, std::string& name,
                                                size_t& consumed);
  // Where comment markers start inside a token (never at its start, none in a
  // quoted token), the last first.
  static std::vector<size_t> MarkerPositions(const std::string& token);
  virtual void OnVariableSet(const std::string&, const CDataBuffer&) {}
  virtual void OnVariableDeleted(const std::string&) {}
  virtual void OnPaused() {}
  virtual BOOL Run() { return FALSE; }
  virtual void TextHandler(int id, const std::string& text);
  virtual void NumberedHandler(int id, LONG n);
  virtual void ExecuteStatement(int) {}
  virtual void BeginBlock(int id);
  virtual BOOL EndBlock(const ScriptCommandEntry* pOpener);
  virtual void PromptForData() {}
  virtual void ReportError(const std::string&) {}
  virtual CScriptInterpreter* CreateChild(int) { return nullptr; }
  virtual void ReleaseChild(CScriptInterpreter* pChild) { pChild->ReleaseInterpreter(); }
  virtual BOOL RunCheck();

 protected:
  void MoveToEnd();
  BOOL Condition();
  void SetChild(CScriptInterpreter* pChild);
  void DropChild();
  CVariableTable& TableFor(const std::string& name, std::string* pKey);

  // The root's stop state: the flag is what steps and checks read, the event
  // is what delays and waits block on.
  std::atomic<bool> m_bStop{false};
  HANDLE m_hStopEvent = nullptr;

  CScriptInterpreter* m_pParent = nullptr;
  CScriptInterpreter* m_pChild = nullptr;
  CVariableTable m_locals;
  std::mutex m_interpLock;

 private:
  struct BlockRecord {
    long nStart;
    long nLength;
    const ScriptCommandEntry* pEntry;
  };
  struct Pending {
    bool bValue = false;
    std::string text;
    CDataBuffer value{256};
  };

  size_t ReadPosition() const;
  char NextChar() const;
  void FileToken(const std::string& token, const ScriptCommandEntry* pEntry, const CDataBuffer& value,
                 const std::string& name);
  void FileValue(const std::string& word, const CDataBuffer& value);
  BOOL CheckArguments(CScriptArgs& list);

  std::atomic<ULONG> m_nRefs{1};
  std::string m_strScript;
  long m_nStart = -1;
  long m_nLength = 0;
  bool m_bEnded = false;
  const ScriptCommandEntry* m_pCurrentEntry = ScriptCommandTable;
  const ScriptCommandEntry* m_pLastEntry = nullptr;
  std::deque<BlockRecord> m_blocks;
  std::vector<std::unique_ptr<CScriptArgs>> m_args;
  BOOL m_bComplete = FALSE;
  std::vector<std::unique_ptr<Pending>> m_pending;
  bool m_bSkipping = false;
};

// Reads a run of digits as an unsigned 32-bit number; runs too large for it
// give its largest value.
DWORD ParseDigits(const std::string& digits, int base);

// Inside a step: dst becomes a copy of src, labels included, or
// CScriptFailure is raised when its memory cannot be had.
void AssignValue(CDataBuffer& dst, const CDataBuffer& src);
// Inside a step: appends src (its labels move with it) when the joined value
// stays within kMaxScriptValue; raises CScriptFailure otherwise, or when the
// memory cannot be had. `what` names the value in the message.
void AppendValue(CDataBuffer& dst, const CDataBuffer& src, const char* what = "Value");

}  // namespace dravelx
