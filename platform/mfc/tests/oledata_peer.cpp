// The other process of the OLE clipboard tests.
//   oledata_peer read   prints what the bitmap on the clipboard holds
//   oledata_peer put    puts the test bitmap and "from the peer" in the test format on the clipboard
#include <cstring>

#include "oledata_test_support.h"

int main(int argc, char** argv) {
  if (argc < 2 || FAILED(OleInitialize(nullptr))) return 2;
  int rc = 0;
  if (!std::strcmp(argv[1], "read")) {
    COleDataObject data;
    STGMEDIUM m{};
    if (!data.AttachClipboard() || !data.GetData(CF_BITMAP, &m)) {
      rc = 3;
    } else {
      std::printf("%s", DescribeBitmap(m.hBitmap).c_str());
      ReleaseStgMedium(&m);
    }
  } else if (!std::strcmp(argv[1], "put")) {
    auto* source = new COleDataSource;
    STGMEDIUM m{};
    m.tymed = TYMED_GDI;
    m.hBitmap = TestBitmap();
    source->CacheData(CF_BITMAP, &m);
    const char text[] = "from the peer";
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof text - 1);
    std::memcpy(GlobalLock(g), text, sizeof text - 1);
    GlobalUnlock(g);
    source->CacheGlobalData(TestFormat(), g);
    source->SetClipboard();
  } else {
    rc = 2;
  }
  OleUninitialize();  // lets the source go; the clipboard keeps the data
  return rc;
}
