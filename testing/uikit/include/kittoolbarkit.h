// Test kit for the toolbar area: the workspace as toolbars see it, with a
// data version the test sets, installed while the object lives.
//
//   kit::FakeWorkspace workspace(0x60410);   // archives carry the visibility field
#pragma once

#include "kitworkspacelink.h"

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

}  // namespace kit
