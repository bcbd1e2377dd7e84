// The scope placed around every load of one of the framework's own
// resources. The framework's resources are linked into the program's own
// resource module, so there is nothing to switch: the scope leaves the
// current resource handle as it is, and the load inside it finds the
// framework's resource there.
#pragma once

class CKitLocalResource {
 public:
  CKitLocalResource() = default;
  virtual ~CKitLocalResource() = default;
  CKitLocalResource(const CKitLocalResource&) = delete;
  CKitLocalResource& operator=(const CKitLocalResource&) = delete;
  static void* operator new(decltype(sizeof(0))) = delete;  // a scope lives on the stack
};
