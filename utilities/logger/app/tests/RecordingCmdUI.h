// A command-update target that records what an update handler set.
#pragma once

#include <mfc.h>

#include <string>

class RecordingCmdUI : public CCmdUI {
 public:
  explicit RecordingCmdUI(UINT id) { m_nID = id; }
  void Enable(BOOL on = TRUE) override { enabled = on; }
  void SetCheck(int check = 1) override { checked = check; }
  void SetText(LPCSTR text) override { this->text = text; }
  BOOL enabled = -1;
  int checked = -1;
  std::string text;
};
