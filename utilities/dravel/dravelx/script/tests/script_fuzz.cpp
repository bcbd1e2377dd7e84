/*
 * Splits the input into an optional library and a script, takes the library through an open, and
 * for an archive a save and reopen, then runs the script twice and compares how the runs ended.
 * The library object outlives both runs, so the script can call the items it registered. Each
 * failed check prints its reason and returns false, which travels up to the entry point. Scratch
 * files keep the same names from one input to the next, so calls must not overlap.
 */
#include "script_fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_scratch.h"
#include "script/ScriptEngine.h"
#include "script/ScriptLibrary.h"

namespace {

using namespace dravelx;
namespace fs = std::filesystem;

// Enough for loops and library calls to get somewhere, small enough that a
// runaway loop costs little.
constexpr unsigned long long kStepBudget = 5000;

const fs::path& WorkDir() {
  static const fs::path dir = nv::fuzz::ScratchDir();
  return dir;
}

// Truncation matters because names are reused: a shorter input would otherwise keep the tail of
// the previous one. The stream closes on return, before the caller opens the path.
std::string WriteFile(const std::string& name, std::string_view bytes) {
  fs::path p = WorkDir() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

bool Fail(const char* what) {
  std::fprintf(stderr, "script fuzz: %s\n", what);
  return false;
}

// Items are compared by position, so a changed order counts as a difference too.
bool SameItems(const CDravelerDoc& a, const CDravelerDoc& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (size_t i = 0; i < a.GetCount(); ++i) {
    const CLibraryItem* x = a.GetItem(i);
    const CLibraryItem* y = b.GetItem(i);
    if (x->m_strLabel != y->m_strLabel || x->m_strTitle != y->m_strTitle || x->m_strScript != y->m_strScript ||
        x->m_strChain != y->m_strChain || x->m_nValueA != y->m_nValueA || x->m_nValueB != y->m_nValueB)
      return false;
  }
  return true;
}

// Unlabelled items are passed over, having no name to look up.
bool AllCallable(const CDravelerDoc& lib) {
  for (size_t i = 0; i < lib.GetCount(); ++i) {
    const std::string& label = lib.GetItem(i)->m_strLabel;
    if (!label.empty() && !CLibraryItemMap::Exists(label)) return false;
  }
  return true;
}

bool CheckLibrary(CDravelerDoc& lib, std::string_view bytes) {
  // Without the cast, a byte such as 0xEF could be negative as a plain char and pass for a control
  // character.
  const bool archive = !bytes.empty() && static_cast<unsigned char>(bytes[0]) < 0x20;
  const std::string path = WriteFile(archive ? "lib.dlb" : "lib.txt", bytes);
  if (!lib.OnOpenDocument(path.c_str())) {
    if (lib.GetCount() != 0) return Fail("a failed open kept items");
    return true;
  }
  if (!AllCallable(lib)) return Fail("an opened item is not callable");
  if (!archive) return true;
  const std::string copyPath = WorkDir() / "copy.dlb";
  if (!lib.OnSaveDocument(copyPath.c_str())) return Fail("an opened archive does not save");
  {
    CDravelerDoc copy;
    if (!copy.OnOpenDocument(copyPath.c_str())) return Fail("a saved archive does not open");
    if (!SameItems(lib, copy)) return Fail("the archive round trip changed an item");
  }
  // The copy shared every label; dropping it must not take the first's.
  if (!AllCallable(lib)) return Fail("dropping a copy removed the first library's items");
  return true;
}

// Whether "Failed" exists is kept apart from its text, so a failure with empty text still differs
// from none.
struct RunEnd {
  BOOL ended = FALSE;
  bool failed = false;
  std::string failedText;
  std::string queued;
};

RunEnd RunOnce(const std::string& script) {
  // "@" variables outlive a run: start each from the same empty table.
  SharedVariables().RemoveAll();
  RunEnd end;
  CScriptEngine* e = CScriptEngine::Create();
  if (e == nullptr) return end;
  e->SetScriptText(script);
  end.ended = e->RunSynchronously(kStepBudget);
  // A run that used up its budget is still unfinished, so it is stopped before its variables and
  // queue are read.
  if (!end.ended) e->StopEngine(FALSE);
  end.failed = e->VariableExists("Failed");
  if (end.failed) end.failedText = e->GetVariableText("Failed");
  CDataBuffer q = e->GetSendQueue();
  // The explicit length keeps zero bytes in the queue from cutting the comparison short.
  end.queued.assign(reinterpret_cast<const char*>(q.GetData()), q.GetLength());
  e->Release();
  return end;
}

}  // namespace

bool FuzzScriptOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n===\n";
  std::string_view libBytes;
  std::string_view script = in;
  // Only the first separator cuts: "A\n===\nB\n===\nC" gives library "A" and script "B\n===\nC".
  // With no separator, the whole input is the script.
  if (size_t cut = in.find(kSeparator); cut != std::string_view::npos) {
    libBytes = in.substr(0, cut);
    script = in.substr(cut + kSeparator.size());
  }
  CDravelerDoc lib;
  if (!libBytes.empty() && !CheckLibrary(lib, libBytes)) return false;

  const std::string text(script);
  RunEnd first = RunOnce(text);
  RunEnd second = RunOnce(text);
  if (first.ended != second.ended || first.failed != second.failed || first.failedText != second.failedText ||
      first.queued != second.queued)
    return Fail("two runs of one script ended differently");
  return true;
}
