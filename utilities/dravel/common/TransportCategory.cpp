/*
 * Registers the transport category with the system's categories manager; COM must already be
 * initialised on the calling thread.
 */
#include "TransportCategory.h"

namespace dravel {

HRESULT RegisterTransportCategory() {
  ICatRegister* cr = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatRegister,
                                reinterpret_cast<void**>(&cr));
  if (FAILED(hr)) return hr;
  CATEGORYINFO ci{};
  ci.catid = CATID_TransportCategory;
  ci.lcid = LOCALE_USER_DEFAULT;
  std::u16string text = nv::com::Utf8ToUtf16(DRAVEL_TRANSPORT_CATEGORY_DESCRIPTION);
  // Text that is too long is cut; the last element keeps its zero from ci{} as terminator.
  for (size_t i = 0; i < text.size() && i + 1 < _countof(ci.szDescription); ++i) ci.szDescription[i] = text[i];
  hr = cr->RegisterCategories(1, &ci);
  cr->Release();
  return hr;
}

}  // namespace dravel
