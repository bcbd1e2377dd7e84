/*
 * Runs a script one token at a time: a step cuts a token, looks it up in the command table and
 * files it into the innermost open argument list. A complete list has its command run while the
 * list is still open; the next scan closes it and stacks its result as pending input, read before
 * the script text, so a nested call's result lands in the argument around it. Loops jump back by
 * restoring a saved script position, and a library call hands the steps to a child interpreter
 * until it ends. The stop flag is read from the root of that chain.
 */
#include "script/ScriptInterpreter.h"

#include <win32.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace dravelx {

namespace {

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsSeparator(char c) {
  return c == ',' || c == '(' || c == ')';
}

// Cuts one token from text at pos (which is not white space): a quoted text
// up to and including its closing quote (or to the end), a run of word
// characters of any length, or one separator.
size_t CutToken(const std::string& text, size_t pos) {
  // Zero means the end of the text and nothing else; both branches of ScanToken rely on that to
  // leave a source.
  if (pos >= text.size()) return 0;
  if (text[pos] == '"') {
    size_t close = text.find('"', pos + 1);
    return (close == std::string::npos ? text.size() : close + 1) - pos;
  }
  // A quote only opens a quoted text at the start of a token: ab"c d" is cut as ab"c, because the
  // blank ends the word.
  size_t end = pos;
  while (end < text.size() && !IsBlank(text[end]) && !IsSeparator(text[end])) ++end;
  if (end > pos) return end - pos;
  return 1;  // a separator
}

// The closing marker of a block comment: the opening one reversed, "{" as "}".
std::string ClosingMarker(const char* opening) {
  std::string s(opening);
  std::string r(s.rbegin(), s.rend());
  for (char& c : r) {
    if (c == '{') c = '}';
  }
  return r;
}

// The depth is the number of open block records, the loop's own included, so an outermost loop
// counts in _loop1 and one directly inside it in _loop2.
std::string LoopVariable(size_t depth) {
  return "_loop" + std::to_string(depth);
}

}  // namespace

// Reads up to the first character that is no digit of the base, so "12a" in base 10 gives 12 and
// an empty text gives 0. Larger numbers stick at 0xFFFFFFFF instead of wrapping.
DWORD ParseDigits(const std::string& digits, int base) {
  ULONGLONG v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    if (d >= base) break;
    v = v * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(d);
    // Checked after each digit, so v is below 2^32 before the next multiplication and the 64-bit
    // product cannot overflow.
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(v);
}

void AssignValue(CDataBuffer& dst, const CDataBuffer& src) {
  if (&dst == &src) return;
  dst.AssignBuffer(src);
  // A copy that cannot get its memory leaves the former bytes, which are
  // shorter than the value (else no memory was needed).
  CheckStored(dst.GetLength() == src.GetLength(), src.GetLength());
}

void AppendValue(CDataBuffer& dst, const CDataBuffer& src, const char* what) {
  if (src.IsEmpty()) {
    dst.AppendBuffer(src);  // labels of an empty value still move
    return;
  }
  // The sum is made in 64 bits: two 32-bit lengths could wrap and slip under the limit.
  ULONGLONG total = static_cast<ULONGLONG>(dst.GetLength()) + src.GetLength();
  if (total > kMaxScriptValue) ThrowValueAboveLimit(what, total);
  dst.AppendBuffer(src);
  CheckStored(dst.GetLength() == total, total);
}

CScriptInterpreter::CScriptInterpreter() {
  // Manual reset: once set, the event stays set for every wait until it is reset explicitly.
  m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CScriptInterpreter::~CScriptInterpreter() {
  // The child goes first, because it points back here through m_pParent.
  DropChild();
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

ULONG CScriptInterpreter::ReleaseInterpreter() {
  // The count is kept in a local, since no member may be read after the delete.
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}

// Takes over the caller's count on the child: none is added here, and DropChild gives it back.
void CScriptInterpreter::SetChild(CScriptInterpreter* pChild) {
  DropChild();
  m_pChild = pChild;
  if (pChild) pChild->m_pParent = this;
}

void CScriptInterpreter::DropChild() {
  CScriptInterpreter* c = m_pChild;
  // Cleared before the release, so that code running during the release finds no child here.
  m_pChild = nullptr;
  if (c) ReleaseChild(c);
}

void CScriptInterpreter::SetScriptText(const std::string& text) {
  m_strScript = text;
  Rewind();
  DropChild();
}

// Resets the reading state only. Variables and the stop flag keep their values, so a second run
// sees what the first one stored.
void CScriptInterpreter::Rewind() {
  // Minus one means that no token has been read; ReadPosition turns it into offset 0.
  m_nStart = -1;
  m_nLength = 0;
  m_bEnded = false;
  m_pCurrentEntry = ScriptCommandTable;
  m_args.clear();
  m_pending.clear();
  m_blocks.clear();
  m_bComplete = FALSE;
}

void CScriptInterpreter::MoveToEnd() {
  m_nStart = static_cast<long>(m_strScript.size());
  m_nLength = 0;
  m_pending.clear();
  // The position alone would not end the run: closing a complete list may still push a result onto
  // m_pending. ScanToken tests this flag after that close and before it reads any pending input.
  m_bEnded = true;
}

CScriptInterpreter* CScriptInterpreter::Root() {
  CScriptInterpreter* p = this;
  while (p->m_pParent) p = p->m_pParent;
  return p;
}

BOOL CScriptInterpreter::StopEngine(BOOL bWait) {
  // The call goes down the chain first, so the whole nest of library calls is ended, not only this
  // level.
  if (m_pChild) m_pChild->StopEngine(bWait);
  MoveToEnd();
  return TRUE;
}

BOOL CScriptInterpreter::RunCheck() {
  // Asking the root lets one flag stop a script at any depth of library calls.
  return Root()->m_bStop.load() ? FALSE : TRUE;
}

size_t CScriptInterpreter::ReadPosition() const {
  return m_nStart < 0 ? 0 : static_cast<size_t>(m_nStart + m_nLength);
}

// Looks at what the next scan will read, in the same order: the pending stack from its top, then
// the script. A pending value gives '\0', as does the end, so it never passes for a parenthesis.
char CScriptInterpreter::NextChar() const {
  for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
    if ((*it)->bValue) return '\0';
    if (!(*it)->text.empty()) return (*it)->text[0];
  }
  size_t pos = ReadPosition();
  return pos < m_strScript.size() ? m_strScript[pos] : '\0';
}

// ---------------------------------------------------------------------------
// Tokens.

const ScriptCommandEntry* CScriptInterpreter::LookupToken(const std::string& token, CDataBuffer& value,
                                                          std::string& name, size_t& consumed) {
  // Every token walks the table, so the walk visits only the entries that
  // could match: comment markers always, keywords when their first letter is
  // the token's, scan patterns when their first directive takes the token's
  // first character. A marker found inside the token
  // cuts it behind its first character, so that character decides the list
  // for the whole walk; the lists keep the table's order, so the first entry
  // that matches still wins.
  struct Probe {
    std::string_view pattern;
    UINT match;
    const ScriptCommandEntry* entry;
  };
  // Built once, on first use, and then shared by every interpreter. The filter may let through
  // entries that do not match, but must never drop one that could, or that entry becomes
  // unreachable for tokens with that first character.
  static const std::vector<std::vector<Probe>> probesByFirst = [] {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    std::vector<std::vector<Probe>> lists(256);
    for (const ScriptCommandEntry* e = ScriptCommandTable; e->id != 0 || e->flags != 0; ++e) {
      Probe probe{std::string_view(e->pattern), e->Match(), e};
      for (int c = 0; c < 256; ++c) {
        // A scan pattern has to begin with a blank, a literal, %% or %[; one with another leading
        // conversion would be listed under '%' only.
        const std::string_view p = probe.pattern;
        const char ch = static_cast<char>(c);
        bool possible = true;
        if (probe.match == kMatchNumbered || probe.match == kMatchText) {
          if (p.empty() || std::isspace(static_cast<unsigned char>(p[0])))
            possible = true;  // a blank matches any run of blanks, even none
          else if (p.substr(0, 2) == "%%")
            possible = ch == '%';
          else if (p.substr(0, 2) == "%[")
            possible = ScanPattern(p, std::string_view(&ch, 1), nullptr) >= 1;
          else
            possible = p[0] == ch;
        } else if (probe.match != kMatchComment) {
          possible = !p.empty() && fold(static_cast<unsigned char>(p[0])) == fold(static_cast<unsigned char>(ch));
        }
        if (possible) lists[static_cast<size_t>(c)].push_back(probe);
      }
    }
    return lists;
  }();
  std::string tok = token;
  std::vector<std::string> caps;
  const ScriptCommandEntry* match = nullptr;
  const std::vector<Probe>& probes = probesByFirst[tok.empty() ? 0 : static_cast<unsigned char>(tok[0])];
  for (const Probe& probe : probes) {
    switch (probe.match) {
      case kMatchComment: {
        // The cut changes the token for the rest of the walk, so only entries behind the marker in
        // the table see the shortened word. With the marker "{", the token ab{c becomes ab, and
        // the next scan starts at the brace.
        size_t pos = tok.find(probe.pattern);
        if (pos == 0) {
          tok = probe.pattern;
          match = probe.entry;
        } else if (pos != std::string::npos && tok[0] != '"') {
          // A marker inside a word ends the word; the marker is read next.
          tok.resize(pos);
        }
        break;
      }
      case kMatchNumbered:
      case kMatchText:
        caps.clear();
        // The captures of a failed attempt are cleared before each pattern, so caps[0] below
        // belongs to the entry that matched. Decimal, hex and text entries must therefore be scan
        // patterns: caps[0] is read without a check.
        if (ScanPattern(probe.pattern, tok, &caps) >= 1) match = probe.entry;
        break;
      default:
        if (EqualsNoCase(tok, probe.pattern)) match = probe.entry;
        break;
    }
    if (match) break;
  }
  // May be less than the token's length after a cut or a marker match; the caller advances by this
  // count, not by what it cut.
  consumed = tok.size();
  name.clear();
  if (match) {
    if (match->IsStatement()) {
      if (match->Match() == kMatchText)
        name = tok;
      else if (!caps.empty())
        name = caps[0];
    }
    switch (match->Class()) {
      case kClassDecimal: {
        // The width follows the value: 255 takes one byte, 256 two and 65536 four.
        DWORD v = ParseDigits(caps[0], 10);
        int width = v < 256 ? 1 : (v < 65536 ? 2 : 4);
        value.AppendInt(v, width, IsBigEndian());
        break;
      }
      case kClassHex: {
        // The width follows the digits written, not the value: FF is one byte, while 00FF is two
        // bytes holding the same number. Leading zeros are thus how a script asks for a wider
        // value.
        DWORD v = ParseDigits(caps[0], 16);
        size_t digits = caps[0].size();
        int width = digits <= 2 ? 1 : (digits <= 4 ? 2 : 4);
        value.AppendInt(v, width, IsBigEndian());
        break;
      }
      case kClassText:
        // A text in the script may be as long as the script: it makes a
        // value like any other, within the same limit.
        if (caps[0].size() > kMaxScriptValue) ThrowValueAboveLimit("Value", caps[0].size());
        CheckStored(value.Append(caps[0].data(), static_cast<UINT>(caps[0].size())), caps[0].size());
        break;
      default:
        break;
    }
    return match;
  }
  // Variables come last, so one that shares its name with a table entry is not reached by its bare
  // name.
  CDataBuffer v(256);
  if (LoadVariable(tok, &v)) {
    AppendValue(value, v);
    return &kVariableValueEntry;
  }
  return nullptr;
}

// Lists where comment markers start behind the first character, last position first, so a caller
// cutting there gets the longest prefix first. Quoted texts yield none, and a position shared by
// two markers appears twice.
std::vector<size_t> CScriptInterpreter::MarkerPositions(const std::string& token) {
  std::vector<size_t> cuts;
  if (token.empty() || token[0] == '"') return cuts;
  for (const ScriptCommandEntry* e = ScriptCommandTable; e->id != 0 || e->flags != 0; ++e) {
    if (e->Match() != kMatchComment) continue;
    const std::string_view marker(e->pattern);
    for (size_t pos = token.find(marker, 1); pos != std::string::npos; pos = token.find(marker, pos + 1))
      cuts.push_back(pos);
  }
  std::sort(cuts.rbegin(), cuts.rend());
  return cuts;
}

BOOL CScriptInterpreter::ScanToken() {
  // The command of this list ran in the step before, or was skipped. Its result is pushed now and
  // may be read by the loop below in this same call.
  if (m_bComplete) {
    CloseArgumentList();
    m_bComplete = FALSE;
  }
  for (;;) {
    if (m_bEnded) return FALSE;
    if (!m_pending.empty()) {
      Pending& top = *m_pending.back();
      if (top.bValue) {
        // Ownership moves out before the pop, which would otherwise destroy the value while
        // FileValue still reads it.
        std::unique_ptr<Pending> taken = std::move(m_pending.back());
        m_pending.pop_back();
        const CDataBuffer& v = taken->value;
        // SkipBlock looks at this after each scan; a stale block opener left here would be counted
        // twice.
        m_pLastEntry = nullptr;
        FileValue(std::string(), v);
        return TRUE;
      }
      std::string& text = top.text;
      size_t p = 0;
      while (p < text.size() && IsBlank(text[p])) ++p;
      size_t n = CutToken(text, p);
      if (n == 0) {
        // Blanks only: nothing more to read from this source.
        m_pending.pop_back();
        continue;
      }
      std::string token = text.substr(p, n);
      CDataBuffer value(256);
      std::string name;
      size_t consumed = 0;
      const ScriptCommandEntry* e = LookupToken(token, value, name, consumed);
      size_t end = p + consumed;
      if (e && e->Class() == kClassLineComment) {
        size_t lf = text.find('\n', end);
        end = lf == std::string::npos ? text.size() : lf + 1;
      } else if (e && e->Class() == kClassBlockComment) {
        std::string close = ClosingMarker(e->pattern);
        size_t c = text.find(close, end);
        end = c == std::string::npos ? text.size() : c + close.size();
      }
      // The token and the blanks behind it are removed before filing, because FileToken asks
      // NextChar for a parenthesis. An emptied text is popped for the same reason: the lookahead
      // then moves on to the next source.
      text.erase(0, end);
      size_t lead = 0;
      while (lead < text.size() && IsBlank(text[lead])) ++lead;
      text.erase(0, lead);
      if (text.empty()) m_pending.pop_back();
      m_pLastEntry = e;
      FileToken(token.substr(0, consumed), e, value, name);
      return TRUE;
    }

    size_t pos = ReadPosition();
    while (pos < m_strScript.size() && IsBlank(m_strScript[pos])) ++pos;
    size_t n = CutToken(m_strScript, pos);
    if (n == 0) {
      m_nStart = static_cast<long>(m_strScript.size());
      m_nLength = 0;
      return FALSE;
    }
    std::string token = m_strScript.substr(pos, n);
    CDataBuffer value(256);
    std::string name;
    size_t consumed = 0;
    const ScriptCommandEntry* e = LookupToken(token, value, name, consumed);
    size_t end = pos + consumed;
    if (e && e->Class() == kClassLineComment) {
      size_t lf = m_strScript.find('\n', end);
      end = lf == std::string::npos ? m_strScript.size() : lf + 1;
    } else if (e && e->Class() == kClassBlockComment) {
      std::string close = ClosingMarker(e->pattern);
      size_t c = m_strScript.find(close, end);
      end = c == std::string::npos ? m_strScript.size() : c + close.size();
    } else {
      while (end < m_strScript.size() && IsBlank(m_strScript[end])) ++end;
    }
    // The length includes the blanks behind the token, so for "Cmd (1)" ReadPosition already
    // stands on the parenthesis. Position and entry must be set before FileToken, which looks
    // ahead and saves them in a new list.
    m_nStart = static_cast<long>(pos);
    m_nLength = static_cast<long>(end - pos);
    m_pCurrentEntry = e;
    m_pLastEntry = e;
    FileToken(token.substr(0, consumed), e, value, name);
    return TRUE;
  }
}

void CScriptInterpreter::FileValue(const std::string& word, const CDataBuffer& value) {
  CScriptArgs* open = OpenList();
  // A value outside any parentheses completes at once, in a list without a command if none is
  // open, and ExecuteNext then sends its bytes. Inside an argument it is only collected until the
  // closing parenthesis.
  if (open == nullptr || open->words.size() <= 1) m_bComplete = TRUE;
  if (open == nullptr) BeginArgumentList(std::string(), nullptr, std::string());
  AppendToArgument(word, &value);
}

void CScriptInterpreter::FileToken(const std::string& token, const ScriptCommandEntry* e, const CDataBuffer& value,
                                   const std::string& name) {
  if (e == nullptr) {
    CScriptArgs* open = OpenList();
    if (token == "(" || token == ",") {
      // Opening parenthesis and comma do the same, so Cmd(1, 2) gives the words Cmd, 1 and 2, with
      // the arguments starting at index 1.
      if (open) StartArgument(std::string());
    } else if (token == ")") {
      if (open) m_bComplete = TRUE;
    } else {
      m_bComplete = FALSE;
      // An unknown word is an error only when used like a call. Otherwise it becomes plain text of
      // the open argument, or is dropped when no list is open.
      if (NextChar() == '(') {
        // Inside a skipped block nothing runs, and neither does this.
        if (!m_bSkipping) ReportError("'" + PrintableText(token) + "' : unknown command");
      } else if (open && !open->words.empty()) {
        AppendToArgument(token, nullptr);
      }
    }
    return;
  }
  if (e->IsComment()) return;
  if (e->IsStatement()) {
    BeginArgumentList(token, e, name);
    // A command without parentheses runs right away. Only the very next character counts, so a
    // comment between the command and its parenthesis makes it run without arguments.
    if (NextChar() != '(') m_bComplete = TRUE;
    return;
  }
  if (e->IsValue()) FileValue(token, value);
}

// ---------------------------------------------------------------------------
// Argument lists.

void CScriptInterpreter::BeginArgumentList(const std::string& word, const ScriptCommandEntry* pEntry,
                                           const std::string& name) {
  auto list = std::make_unique<CScriptArgs>();
  list->nSavedStart = m_nStart;
  list->nSavedLength = m_nLength;
  list->pSavedEntry = m_pCurrentEntry;
  list->pCommand = pEntry;
  list->strName = name;
  m_args.push_back(std::move(list));
  StartArgument(word);
}

void CScriptInterpreter::StartArgument(const std::string& word) {
  CScriptArgs* open = OpenList();
  if (open == nullptr) return;
  // Words and values grow together, so one index serves both; index 0 belongs to the command
  // itself.
  open->words.push_back(word);
  open->values.emplace_back(256);
}

void CScriptInterpreter::AppendToArgument(const std::string& word, const CDataBuffer* pValue) {
  CScriptArgs* open = OpenList();
  if (open == nullptr || open->values.empty()) return;
  // Values join without a gap while words join with one blank: the tokens 1 and 2 give the bytes
  // 01 02 and the word "1 2". A returned value comes with no word and adds bytes only.
  if (pValue) AppendValue(open->values.back(), *pValue);
  if (!word.empty()) {
    std::string& w = open->words.back();
    if (!w.empty()) w += ' ';
    w += word;
  }
}

// Follow Outer(Inner(1)): Inner's list is popped and its result stacked, the scan then files that
// result into Outer's first argument, and the last parenthesis completes Outer.
void CScriptInterpreter::CloseArgumentList() {
  if (m_args.empty()) return;
  std::unique_ptr<CScriptArgs> list = std::move(m_args.back());
  m_args.pop_back();
  // A value wins over a text, and with neither the call leaves nothing behind. The text is scanned
  // again as script, so it may hold commands of its own.
  if (!list->result.IsEmpty()) {
    auto p = std::make_unique<Pending>();
    p->bValue = true;
    AssignValue(p->value, list->result);
    m_pending.push_back(std::move(p));
  } else if (!list->strResultText.empty()) {
    auto p = std::make_unique<Pending>();
    p->text = list->strResultText;
    m_pending.push_back(std::move(p));
  }
}

// The open list is the running command's own, as it is closed only by the next scan; without one
// the result is dropped.
void CScriptInterpreter::SetResult(const CDataBuffer& value) {
  if (CScriptArgs* open = OpenList()) AssignValue(open->result, value);
}

void CScriptInterpreter::SetResultText(const std::string& text) {
  if (CScriptArgs* open = OpenList()) open->strResultText = text;
}

int CScriptInterpreter::ArgumentCount() {
  CScriptArgs* open = OpenList();
  // Cmd has no arguments, but Cmd() has one with an empty word, because the parenthesis already
  // started it.
  return open == nullptr || open->words.empty() ? 0 : static_cast<int>(open->words.size()) - 1;
}

std::string CScriptInterpreter::ArgumentWord(int i) {
  CScriptArgs* open = OpenList();
  if (open == nullptr || i < 0 || static_cast<size_t>(i) >= open->words.size()) return std::string();
  return open->words[static_cast<size_t>(i)];
}

const CDataBuffer* CScriptInterpreter::ArgumentValue(int i) {
  CScriptArgs* open = OpenList();
  if (open == nullptr || i < 0 || static_cast<size_t>(i) >= open->values.size()) return nullptr;
  // Points into the open list, so it must not be kept once that list is closed or another argument
  // is started.
  return &open->values[static_cast<size_t>(i)];
}

std::string CScriptInterpreter::ArgumentText(int i) {
  const CDataBuffer* v = ArgumentValue(i);
  if (v == nullptr) return std::string();
  std::string s = v->IsEmpty() ? ArgumentWord(i) : v->ToString();
  // Removes one pair of quotes; the size test keeps a lone quote from counting as both ends.
  if (s.size() > 1 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

LONG CScriptInterpreter::ArgumentNumber(int i, BOOL bBigEndian, LONG nDefault) {
  const CDataBuffer* v = ArgumentValue(i);
  if (v == nullptr) return nDefault;
  return v->GetAsInt32(bBigEndian, nDefault);
}

BOOL CScriptInterpreter::CheckArguments(CScriptArgs& list) {
  const ScriptCommandEntry* e = list.pCommand;
  if (e == nullptr) return TRUE;
  int n = static_cast<int>(list.words.size()) - 1;
  // Returns before any variable is filled in, so with a wrong count the words stay unresolved.
  if (n < e->minArgs || n > e->maxArgs) return FALSE;
  for (int i = 1; i <= n && i <= 20; ++i) {
    UINT kind = e->argKinds[i - 1];
    CDataBuffer& v = list.values[static_cast<size_t>(i)];
    // Catches names the scan could not resolve token by token: the unknown words my and var are
    // joined to "my var", which may name a variable.
    if ((kind & (kArgNumber | kArgText | kArgAny)) != 0 && v.IsEmpty() && !list.words[static_cast<size_t>(i)].empty())
      LoadVariable(list.words[static_cast<size_t>(i)], &v);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Steps and blocks.

BOOL CScriptInterpreter::ExecuteNext() {
  // While a child exists every step goes to it, and this level's call list stays open and
  // complete. When the child ends, its ReturnData becomes the call's result, which must be read
  // before the child is dropped.
  if (m_pChild) {
    if (!m_pChild->ExecuteNext()) {
      CDataBuffer returned(256);
      if (m_pChild->LoadVariable("ReturnData", &returned)) SetResult(returned);
      DropChild();
    }
    return TRUE;
  }
  if (!ScanToken()) return FALSE;
  // The token was only filed; nothing is due until its list is complete.
  if (!m_bComplete) return TRUE;
  if (!RunCheck()) return FALSE;
  CScriptArgs* list = OpenList();
  if (list == nullptr) return TRUE;
  CheckArguments(*list);
  // Index 0 holds bytes only for a value standing outside parentheses; this is how plain script
  // values reach the send queue.
  if (!list->values.empty() && !list->values[0].IsEmpty())
    QueueWrite(list->values[0].GetData(), list->values[0].GetLength());
  const ScriptCommandEntry* e = list->pCommand;
  if (e == nullptr) return TRUE;
  switch (e->Class()) {
    case kClassCommand:
      if (e->Match() == kMatchNumbered)
        NumberedHandler(e->id, std::strtol(list->strName.c_str(), nullptr, 10));
      else if (e->Match() == kMatchText)
        TextHandler(e->id, list->strName);
      else
        ExecuteStatement(e->id);
      break;
    case kClassBlockOpen:
      // The saved position is that of the token which completed the opener's list, so a loop
      // resumes behind Loop's arguments and does not read its count again. The record must exist
      // before BeginBlock, which takes the depth from it and may skip and pop the block.
      m_blocks.push_back({m_nStart, m_nLength, e});
      BeginBlock(e->id);
      break;
    case kClassBlockEnd:
      if (!m_blocks.empty()) {
        BlockRecord top = m_blocks.back();
        if (EndBlock(top.pEntry)) {
          m_nStart = top.nStart;
          m_nLength = top.nLength;
          m_pCurrentEntry = top.pEntry;
        } else {
          m_blocks.pop_back();
        }
      }
      break;
    case kClassBlockElse:
      // Reaching an else by normal steps means the branch before it ran, so the rest is passed
      // over up to the block's end.
      SkipBlock(false);
      break;
    case kClassLibraryCall:
      if (CScriptInterpreter* child = CreateChild(e->id)) {
        SetChild(child);
        // The list may have moved: CreateChild can run script of its own.
        if (CScriptArgs* call = OpenList()) {
          // Arguments become the child's variables _%0, _%1 and so on, where NumberedHandler looks
          // them up; _%0 is the value of the call word itself.
          for (size_t i = 0; i < call->values.size(); ++i)
            child->StoreValue("_%" + std::to_string(i), call->values[i]);
        }
      }
      break;
    case kClassPrompt:
      PromptForData();
      break;
    default:
      break;
  }
  return TRUE;
}

const ScriptCommandEntry* CScriptInterpreter::SkipBlock(bool bStopAtElse) {
  // Starts at 1 for the block already open. Tokens are scanned and filed but no command runs. The
  // first scan closes the opener's own list, so its arguments cannot be read after this call.
  int depth = 1;
  bool atEnd = false;
  m_bSkipping = true;
  // A block may be as long as the script; a stop is taken while skipping it.
  unsigned tokens = 0;
  while (depth > 0) {
    // Looked at once every 4096 tokens; moving to the end makes the next scan fail and leaves
    // through the exit below.
    if ((++tokens & 0xFFF) == 0 && StopRequested()) MoveToEnd();
    if (!ScanToken()) {
      m_bSkipping = false;
      return nullptr;
    }
    const ScriptCommandEntry* e = m_pLastEntry;
    if (e == nullptr) continue;
    UINT c = e->Class();
    if (c == kClassBlockOpen) {
      ++depth;
    } else if (c == kClassBlockEnd) {
      if (--depth == 0) atEnd = true;
    } else if (bStopAtElse && c == kClassBlockElse && depth == 1) {
      // Stopping at the else keeps the block record, which the block's end pops later. Elses of
      // nested blocks are at a greater depth and are passed over.
      depth = 0;
    }
  }
  m_bSkipping = false;
  const ScriptCommandEntry* result = m_blocks.empty() ? nullptr : m_blocks.back().pEntry;
  if (atEnd && !m_blocks.empty()) {
    // The loop counter is counted at the depth of its own record.
    EndBlock(result);
    m_blocks.pop_back();
  }
  return result;
}

BOOL CScriptInterpreter::Condition() {
  int n = ArgumentCount();
  if (n == 0) return TRUE;  // nothing to test: the condition holds
  if (n == 1) return VariableExists(ArgumentWord(1)) ? TRUE : FALSE;
  const CDataBuffer* a = ArgumentValue(1);
  const CDataBuffer* b = ArgumentValue(2);
  // The side with labels acts as the pattern, so captures work in either order; without labels on
  // the first, the second is taken.
  const CDataBuffer* pattern = a->GetLabels().empty() ? b : a;
  const CDataBuffer* other = pattern == a ? b : a;
  // Copies: storing captures may touch the variables the values came from.
  CDataBuffer p(256), o(256);
  AssignValue(p, *pattern);
  AssignValue(o, *other);
  return MatchPattern(p, o.GetData(), o.GetLength());
}

void CScriptInterpreter::BeginBlock(int id) {
  switch (id) {
    case kCmdIf:
      if (!Condition()) SkipBlock(true);
      break;
    case kCmdIfNot:
      if (Condition()) SkipBlock(true);
      break;
    case kCmdIfFailed:
      // Read from the root's variables, so the answer is the same at every depth of library calls.
      if (!Root()->m_locals.Exists("Failed")) SkipBlock(true);
      break;
    case kCmdIfNotFailed:
      if (Root()->m_locals.Exists("Failed")) SkipBlock(true);
      break;
    case kCmdLoop: {
      size_t depth;
      {
        std::lock_guard<std::mutex> guard(m_interpLock);
        depth = m_blocks.size();
      }
      // Loops are never skipped here, so a count of 0 or less still runs the body once. The number
      // is read in the byte order LookupToken wrote it in.
      if (ArgumentCount() < 1)
        StoreText(LoopVariable(depth), "Infinite");
      else
        StoreText(LoopVariable(depth), std::to_string(ArgumentNumber(1, IsBigEndian(), 0)));
      break;
    }
    default:
      break;
  }
}

BOOL CScriptInterpreter::EndBlock(const ScriptCommandEntry* pOpener) {
  if (pOpener == nullptr || pOpener->id != kCmdLoop) return FALSE;
  std::string name = LoopVariable(m_blocks.size());
  std::string text = GetVariableText(name);
  if (text == "Infinite") return TRUE;
  long n = std::strtol(text.c_str(), nullptr, 10);
  // With a count of 3 the ends of the passes see 3, 2 and 1: the first two store the lower count
  // and jump back, the third returns FALSE, which makes three passes.
  if (n <= 1) return FALSE;
  StoreText(name, std::to_string(n - 1));
  return TRUE;
}

void CScriptInterpreter::NumberedHandler(int id, LONG n) {
  if (id != kCmdParameter) return;
  CDataBuffer v(256);
  if (LoadVariable("_%" + std::to_string(n), &v)) SetResult(v);
}

void CScriptInterpreter::TextHandler(int id, const std::string& text) {
  if (id != kCmdPlaceholder) return;
  CDataBuffer v(256);
  BYTE b = 0xEE;
  v.Append(&b, 1);
  // One byte labelled with the token minus its first character. In a condition the label makes
  // this value the pattern, and MatchPattern stores the byte found there under that name.
  v.AddLabel(0, 1, text.size() > 1 ? text.substr(1) : std::string());
  SetResult(v);
}

// ---------------------------------------------------------------------------
// Variables.

CVariableTable& CScriptInterpreter::TableFor(const std::string& name, std::string* pKey) {
  // A leading @ selects the shared table and is not part of the key: @x is stored there as x. The
  // change notices still get the full name, so both kinds stay distinguishable.
  if (!name.empty() && name[0] == '@') {
    *pKey = name.substr(1);
    return SharedVariables();
  }
  *pKey = name;
  return m_locals;
}

bool CScriptInterpreter::SetVariableBytes(const std::string& name, const BYTE* pData, UINT nCount) {
  std::string key;
  CDataBuffer stored(256);
  if (!TableFor(name, &key).SetBytes(key, pData, nCount, &stored)) return false;
  // Told only after the table call has succeeded, with the copy the table filled in rather than
  // the caller's bytes.
  OnVariableSet(name, stored);
  return true;
}

bool CScriptInterpreter::SetVariableText(const std::string& name, const std::string& text) {
  return SetVariableBytes(name, reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
}

bool CScriptInterpreter::SetVariableValue(const std::string& name, const CDataBuffer& value) {
  std::string key;
  CDataBuffer stored(256);
  if (!TableFor(name, &key).SetValue(key, value, &stored)) return false;
  OnVariableSet(name, stored);
  return true;
}

void CScriptInterpreter::StoreBytes(const std::string& name, const BYTE* pData, UINT nCount) {
  // The Store functions pass a refusal to CheckStored, whereas the Set functions return false and
  // leave it to the caller.
  CheckStored(SetVariableBytes(name, pData, nCount), nCount);
}

void CScriptInterpreter::StoreText(const std::string& name, const std::string& text) {
  CheckStored(SetVariableText(name, text), text.size());
}

void CScriptInterpreter::StoreValue(const std::string& name, const CDataBuffer& value) {
  CheckStored(SetVariableValue(name, value), value.GetLength());
}

bool CScriptInterpreter::LoadVariable(const std::string& name, CDataBuffer* pValue) {
  if (name.empty()) return false;
  std::string key;
  UINT length = 0;
  if (!TableFor(name, &key).GetValue(key, pValue, &length)) return false;
  // The table reports the full length apart from the copy, so a copy cut short is not taken for
  // the value. GetVariableValue makes no such check.
  if (pValue) CheckStored(pValue->GetLength() == length, length);
  return true;
}

void CScriptInterpreter::DeleteVariable(const std::string& name) {
  std::string key;
  TableFor(name, &key).Delete(key);
  // Sent even when no such variable existed.
  OnVariableDeleted(name);
}

bool CScriptInterpreter::VariableExists(const std::string& name) {
  std::string key;
  return TableFor(name, &key).Exists(key);
}

std::string CScriptInterpreter::GetVariableText(const std::string& name) {
  std::string key;
  return TableFor(name, &key).GetText(key);
}

bool CScriptInterpreter::GetVariableValue(const std::string& name, CDataBuffer* pValue) {
  if (name.empty()) return false;
  std::string key;
  return TableFor(name, &key).GetValue(key, pValue);
}

BOOL CScriptInterpreter::MatchPattern(const CDataBuffer& pattern, const BYTE* pData, UINT nCount) {
  // Nothing is captured unless the whole comparison succeeds.
  if (pattern.Compare(pData, nCount) != 0) return FALSE;
  for (const dravel_support::DataLabel& l : pattern.GetLabels()) {
    if (l.name.empty() || l.offset < 0 || l.length < 0) continue;
    // The sum is made in 64 bits so it cannot wrap. A label reaching past the data is skipped:
    // offset 2 with length 2 needs four bytes and stores nothing when only three came.
    if (static_cast<ULONGLONG>(l.offset) + static_cast<ULONGLONG>(l.length) > nCount) continue;
    StoreBytes(l.name, pData + l.offset, static_cast<UINT>(l.length));
  }
  return TRUE;
}

}  // namespace dravelx
