// Scripted modal dialogs for tests: while a DialogScript lives, each modal
// dialog of the process that it matches calls the script with the dialog
// window once the dialog is initialised and its loop runs. The script drives
// the controls (clicks, text, selections) and ends the dialog, at once or
// later from the dialog's own loop (a timer it set, data it waits for).
//
//   nv::test::DialogScript script([](HWND dlg) { ... EndDialog(dlg, IDOK); },
//                                 nv::test::DialogMatch::Template(102));
//   INT_PTR r = RunTheDialog();
//
// Scripts registered later are asked first. A script is not asked again for a
// dialog opened while it runs (a nested dialog goes to another script, or is
// shown as usual).
#pragma once
#include <win/user.h>

#include <functional>
#include <string>

namespace nv::test {

struct DialogMatch {
  // 0: any template; else the ordinal the dialog was made from.
  UINT templateId = 0;
  // Empty: any caption; else the dialog's caption exactly.
  std::string caption;

  static DialogMatch Any() { return {}; }
  static DialogMatch Template(UINT id) { return {id, {}}; }
  static DialogMatch Caption(std::string text) { return {0, std::move(text)}; }
};

class NVAPI DialogScript {
 public:
  explicit DialogScript(std::function<void(HWND)> script, DialogMatch match = DialogMatch::Any());
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // How many dialogs the script was called for.
  int Runs() const;

  struct Entry;  // the script's record, kept by the hook

 private:
  Entry* entry_;
};

}  // namespace nv::test
