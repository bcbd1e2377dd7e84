// Registration of the framework's window messages and its fixed names.
#include "kitstartup.h"

namespace {
// One macro list is expanded into a text table, and index i in that table matches index i in the
// array of window message numbers registered from it.
const char* const kTexts[kKitMsgCount] = {
#define KIT_MSG_TEXT(name) #name,
    KIT_REGISTERED_MESSAGES(KIT_MSG_TEXT)
#undef KIT_MSG_TEXT
};
}  // namespace

UINT* KitRegisteredMessages() {
  // The array is filled once, on the first call, and stays allocated, so returned pointers remain
  // usable during static destruction.
  static UINT* numbers = [] {
    auto* n = new UINT[kKitMsgCount];
    for (int i = 0; i < kKitMsgCount; ++i) n[i] = ::RegisterWindowMessage(kTexts[i]);
    return n;
  }();
  return numbers;
}

const char* KitRegisteredMessageText(int index) {
  return index >= 0 && index < kKitMsgCount ? kTexts[index] : nullptr;
}

#define KIT_FIXED_NAME(fn, text)            \
  const CString& fn() {                     \
    static const CString* s = new CString(text); \
    return *s;                              \
  }
KIT_FIXED_NAME(KitFaceTahoma, "Tahoma")
KIT_FIXED_NAME(KitFaceMSSansSerif, "MS Sans Serif")
KIT_FIXED_NAME(KitFaceArial, "Arial")
KIT_FIXED_NAME(KitFaceMarlett, "Marlett")
