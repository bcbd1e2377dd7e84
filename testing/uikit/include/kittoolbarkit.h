// Test kit for the toolbar area: the workspace as toolbars see it, with a
// data version the test sets, and a keyboard manager with fixed shortcut
// texts; each is installed while the object lives.
//
//   kit::FakeWorkspace workspace(0x60410);   // archives carry the visibility field
#pragma once

#include "kitkeyboardlink.h"
#include "kitworkspacelink.h"

#include <map>

namespace kit {

class FakeWorkspace : public CKitWorkspaceLink {
 public:
  explicit FakeWorkspace(int version, BOOL tracking = FALSE) : version_(version), tracking_(tracking) {
    previous_ = CKitWorkspaceLink::Get();
    CKitWorkspaceLink::Set(this);
  }
  ~FakeWorkspace() override { CKitWorkspaceLink::Set(previous_); }
  FakeWorkspace(const FakeWorkspace&) = delete;
  FakeWorkspace& operator=(const FakeWorkspace&) = delete;

  int GetDataVersion() const override { return version_; }
  BOOL IsTrackingResourceChanges() const override { return tracking_; }
  void SetDataVersion(int version) { version_ = version; }

 private:
  int version_;
  BOOL tracking_;
  CKitWorkspaceLink* previous_ = nullptr;
};

// A keyboard manager whose accelerators are a fixed table of command to key
// text, installed while the object lives.
class FakeKeyboard : public CKitKeyboardLink {
 public:
  explicit FakeKeyboard(std::map<UINT, CString> keys) : keys_(std::move(keys)) {
    previous_ = CKitKeyboardLink::Get();
    CKitKeyboardLink::Set(this);
  }
  ~FakeKeyboard() override { CKitKeyboardLink::Set(previous_); }
  FakeKeyboard(const FakeKeyboard&) = delete;
  FakeKeyboard& operator=(const FakeKeyboard&) = delete;

  BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* /*pWndFrame*/, BOOL /*bIsDefaultFrame*/) override {
    auto it = keys_.find(uiCmd);
    if (it == keys_.end()) return FALSE;
    str = it->second;
    return TRUE;
  }

 private:
  std::map<UINT, CString> keys_;
  CKitKeyboardLink* previous_ = nullptr;
};

}  // namespace kit
