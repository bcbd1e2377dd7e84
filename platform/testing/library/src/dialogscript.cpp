/*
 * Runs a test's scripts on modal dialogs as they start. Every live DialogScript has an Entry in
 * one list under g_lock; the first one installs the process's modal dialog hook and the last one
 * to go removes it. When a dialog starts, the hook picks the newest matching entry that is not
 * already running and calls its script with the dialog's window.
 */
#include <win/dialog.h>
#include <win/dialogtest.h>
#include <win/dialogscript.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace nv::test {

struct DialogScript::Entry {
  std::function<void(HWND)> script;
  DialogMatch match;
  int runs = 0;
  // Set while the script runs, so a dialog opened from inside it falls to another entry or to
  // none.
  bool running = false;
};

namespace {

std::mutex g_lock;
std::vector<DialogScript::Entry*>& Scripts() {
  static std::vector<DialogScript::Entry*> v;
  return v;
}

}  // namespace

// Friend-free access to the private Entry: the hook lives in this file only.
struct DialogScriptHook {
  static bool Matches(const DialogScript::Entry& e, const NvModalDialog& d) {
    if (e.running) return false;
    // A zero templateId and an empty caption each leave their test out; with neither set, any
    // dialog matches.
    if (e.match.templateId) {
      if (!d.lpTemplateName || !IS_INTRESOURCE(d.lpTemplateName)) return false;
      if (static_cast<UINT>(reinterpret_cast<uintptr_t>(d.lpTemplateName)) != e.match.templateId) return false;
    }
    if (!e.match.caption.empty()) {
      char text[256] = {};
      GetWindowText(d.hDlg, text, sizeof text);
      if (e.match.caption != text) return false;
    }
    return true;
  }

  static void CALLBACK OnModal(void*, const NvModalDialog* d) {
    DialogScript::Entry* chosen = nullptr;
    {
      std::lock_guard<std::mutex> l(g_lock);
      auto& v = Scripts();
      for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (Matches(**it, *d)) {
          chosen = *it;
          break;
        }
      }
      if (!chosen) return;
      chosen->running = true;
      chosen->runs++;
    }
    // Called without g_lock, since the script may open another dialog, which enters OnModal again,
    // or ask for Runs().
    chosen->script(d->hDlg);
    std::lock_guard<std::mutex> l(g_lock);
    chosen->running = false;
  }
};

DialogScript::DialogScript(std::function<void(HWND)> script, DialogMatch match)
    : entry_(new Entry{std::move(script), std::move(match)}) {
  std::lock_guard<std::mutex> l(g_lock);
  if (Scripts().empty()) NvSetModalDialogHook(&DialogScriptHook::OnModal, nullptr);
  Scripts().push_back(entry_);
}

DialogScript::~DialogScript() {
  {
    std::lock_guard<std::mutex> l(g_lock);
    auto& v = Scripts();
    v.erase(std::remove(v.begin(), v.end(), entry_), v.end());
    if (v.empty()) NvSetModalDialogHook(nullptr, nullptr);
  }
  delete entry_;
}

int DialogScript::Runs() const {
  std::lock_guard<std::mutex> l(g_lock);
  return entry_->runs;
}

}  // namespace nv::test
