// OLE data transfer: data sources and data objects, the OLE clipboard (also
// between processes), drop target registration, and scripted drags between
// two windows on the manual clock.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "oledata_test_support.h"

// Exercises OLE data transfer through the MFC classes on a headless 1024 by 768 desktop. The first
// tests pass memory blocks and bitmaps through data sources, the clipboard and a second process,
// comparing exact bytes and reference counts. The drag tests queue mouse input and then enter the
// modal loop of DoDragDrop, where a scripted drop source injects the next input on each query and
// a recording target logs what reaches it. The Drag fixture runs on the manual clock, so delays
// pass only when a test advances it. The scroll log is shared by all the test windows and cleared
// before each drag test.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

// Allocates exactly the bytes given, with no terminator added; callers that want one include it in
// the string. Empty input skips the copy, as a movable block of size zero has no memory to lock.
// The caller owns the handle until it passes it on.
HGLOBAL Block(const std::string& bytes) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
  GlobalUnlock(g);
  return g;
}

// Reads the full block size, so padding or a lost trailing null shows up in comparisons. A null
// handle becomes readable text instead of a crash. The block is not freed here.
std::string Bytes(HGLOBAL g) {
  if (!g) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(g));
  std::string s(p, GlobalSize(g));
  GlobalUnlock(g);
  return s;
}

// Runs the helper program and waits for it to end, returning what it printed. Any failure is added
// to that text, so one string comparison checks both output and exit status.
std::string RunPeer(const std::string& mode) {
  std::string cmd = std::string(NV_OLE_PEER) + " " + mode;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "<popen>";
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The number is the raw status from pclose, not the plain exit code: on POSIX systems an exit
  // code of 3 appears as 768.
  int rc = pclose(p);
  if (rc != 0) out += "<rc " + std::to_string(rc) + ">";
  return out;
}

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override {
    OleUninitialize();
    // Returns to real time only if a test switched to the manual clock, so a frozen clock does not
    // leak into the next test.
    if (NvClockIsManual()) NvClockSetManual(FALSE);
  }
};

// ---------------------------------------------------------------------------
// Data sources, data objects, the clipboard

TEST_F(OleTest, DataObjectReadsWhatTheSourceCachedAtItsExactSize) {
  CLIPFORMAT fmt = TestFormat();
  COleDataSource source;
  // The embedded null shows that sizes come from the block and not from string length: all 7 bytes
  // must come back.
  source.CacheGlobalData(fmt, Block(std::string("abc\0def", 7)));
  source.CacheGlobalData(CF_TEXT, Block("old"));
  source.CacheGlobalData(CF_TEXT, Block(std::string("text", 5)));  // replaces "old"
  COleDataObject data;
  // FALSE leaves the reference with the source, which lives on the stack and outlasts its use
  // here.
  data.Attach(source.GetDataObject(), FALSE);

  EXPECT_TRUE(data.IsDataAvailable(fmt));
  EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
  EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
  HGLOBAL g = data.GetGlobalData(fmt);
  EXPECT_EQ(Bytes(g), std::string("abc\0def", 7));
  GlobalFree(g);
  // Text is not converted when the source is read directly. The clipboard test below does get
  // CF_UNICODETEXT from cached CF_TEXT.
  EXPECT_EQ(data.GetGlobalData(CF_UNICODETEXT), nullptr);

  std::vector<CLIPFORMAT> seen;
  data.BeginEnumFormats();
  FORMATETC f;
  while (data.GetNextFormat(&f)) seen.push_back(f.cfFormat);
  // CF_TEXT was cached twice but is listed once, so the second call replaced the entry instead of
  // adding one. The order is that of first caching.
  EXPECT_EQ(seen, (std::vector<CLIPFORMAT>{fmt, CF_TEXT}));

  source.Empty();
  EXPECT_FALSE(data.IsDataAvailable(fmt));
}

// A data object whose blocks stay its own (pUnkForRelease set) and are larger
// than the stream inside them claims.
class BorrowedBlockObject : public IDataObject {
 public:
  // The count starts at 1 for the test's own hold, and Release never deletes. A count back at 1
  // therefore proves that each borrowed reference was returned.
  explicit BorrowedBlockObject(std::string bytes) : block_(Block(bytes)) {}
  ~BorrowedBlockObject() { GlobalFree(block_); }
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = block_;
    // With this field set, releasing the medium calls Release on this object and leaves the block
    // alone. The AddRef below is the reference that call gives back.
    m->pUnkForRelease = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC*) override { return S_OK; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  ULONG refs = 1;
  HGLOBAL block_;
};

TEST_F(OleTest, FileDataEndsWhereTheBlockEnds) {
  // A stream that announces three values but carries one.
  CSharedFile out(GMEM_MOVEABLE, 4096);
  {
    // The inner scope closes the archive, which flushes its buffer into the file before Detach
    // takes the memory.
    CArchive ar(&out, CArchive::store);
    ar << static_cast<DWORD>(3) << static_cast<DWORD>(0x11223344);
  }
  HGLOBAL h = out.Detach();
  std::string stream = Bytes(h);
  GlobalFree(h);
  // Two values of 4 bytes each. The block must have the length written, not the 4096 bytes by
  // which the file grows.
  ASSERT_EQ(stream.size(), 8u);

  struct Case {
    const char* name;
    bool borrowed;
  };
  // The same checks run against a block that the source owns and one that is only lent, since the
  // two are released in different ways.
  for (Case c : {Case{"own block", false}, Case{"borrowed block", true}}) {
    SCOPED_TRACE(c.name);
    COleDataSource source;
    BorrowedBlockObject borrowed(stream);
    COleDataObject data;
    if (c.borrowed) {
      data.Attach(&borrowed, FALSE);
    } else {
      source.CacheGlobalData(TestFormat(), Block(stream));
      data.Attach(source.GetDataObject(), FALSE);
    }
    // The copy is exactly as long as the block, and the lender keeps its own.
    HGLOBAL g = data.GetGlobalData(TestFormat());
    EXPECT_EQ(GlobalSize(g), stream.size());
    EXPECT_NE(g, borrowed.block_);
    GlobalFree(g);
    // The lender's reference went back as soon as the copy was made, although the copy itself was
    // the caller's to free.
    EXPECT_EQ(borrowed.refs, 1u);

    CFile* file = data.GetFileData(TestFormat());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), stream.size());
    DWORD count = 0, value = 0, missing = 0;
    bool threw = false;
    try {
      CArchive ar(file, CArchive::load);
      ar >> count >> value;
      // The first value was read above, so the loop starts at 1 and should throw on its first
      // pass. Rounding the file up to a larger block would let these reads succeed with stray
      // bytes.
      for (DWORD i = 1; i < count; ++i) ar >> missing;
    } catch (CArchiveException* e) {
      // Only the end-of-file cause counts; another archive error leaves the flag false and fails
      // the test.
      threw = e->m_cause == CArchiveException::endOfFile;
      e->Delete();
    }
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(value, 0x11223344u);
    EXPECT_TRUE(threw);
    char more[4];
    EXPECT_EQ(file->Read(more, sizeof more), 0u);
    // GetFileData gives the file to the caller. In the borrowed case the count must still be 1
    // once it is gone.
    delete file;
    EXPECT_EQ(borrowed.refs, 1u);
  }
}

TEST_F(OleTest, ClipboardKeepsTheDataAfterTheSourceIsLetGo) {
  CLIPFORMAT fmt = TestFormat();
  auto* source = new COleDataSource;  // the clipboard owns it after SetClipboard
  source->CacheGlobalData(fmt, Block("planner bytes"));
  source->CacheGlobalData(CF_TEXT, Block(std::string("hello", 6)));
  // Kept only to compare identity with the clipboard's current object; it is not released here.
  LPDATAOBJECT set = source->GetDataObject();
  source->SetClipboard();
  EXPECT_EQ(OleIsCurrentClipboard(set), S_OK);

  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  EXPECT_TRUE(data.IsDataAvailable(fmt));
  EXPECT_TRUE(data.IsDataAvailable(CF_UNICODETEXT));  // the platform clipboard's text forms
  HGLOBAL g = data.GetGlobalData(fmt);
  EXPECT_EQ(Bytes(g), "planner bytes");
  GlobalFree(g);

  // After the flush the data must be readable through the object attached earlier, without
  // attaching again.
  COleDataSource::FlushClipboard();  // the source goes; its data stay
  g = data.GetGlobalData(CF_TEXT);
  EXPECT_EQ(Bytes(g), std::string("hello", 6));
  GlobalFree(g);

  // Someone else's clipboard: the format is gone, and nothing is current.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes over the block, so it is not freed here.
  SetClipboardData(CF_TEXT, Block(std::string("other", 6)));
  CloseClipboard();
  // The object attached before the change must report the new contents, not remember what it saw
  // earlier.
  EXPECT_FALSE(data.IsDataAvailable(fmt));
  EXPECT_EQ(data.GetGlobalData(fmt), nullptr);
}

TEST_F(OleTest, BitmapCrossesToAnotherProcess) {
  // Set here, read there.
  {
    auto* source = new COleDataSource;
    STGMEDIUM m{};
    m.tymed = TYMED_GDI;
    m.hBitmap = TestBitmap();
    source->CacheData(CF_BITMAP, &m);
    source->SetClipboard();
  }
  // The peer reads while this process still holds the source. A failed read would print nothing
  // but add a status, so it could not pass as a match.
  EXPECT_EQ(RunPeer("read"), "8x4 0000ff ff0000");  // COLORREF text: blue 0xff0000
  // Set there, read here.
  EXPECT_EQ(RunPeer("put"), "");
  // The peer has exited by now. Its final OleUninitialize left the data on the clipboard, so both
  // formats must outlive the process that set them.
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  ASSERT_TRUE(data.IsDataAvailable(CF_BITMAP));
  STGMEDIUM m{};
  ASSERT_TRUE(data.GetData(CF_BITMAP, &m));
  EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_GDI));
  EXPECT_EQ(DescribeBitmap(m.hBitmap), "8x4 0000ff ff0000");
  ReleaseStgMedium(&m);
  // Releasing the medium also resets its type, so the structure no longer claims a bitmap.
  EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_NULL));
  HGLOBAL g = data.GetGlobalData(TestFormat());
  EXPECT_EQ(Bytes(g), "from the peer");
  GlobalFree(g);
}

// ---------------------------------------------------------------------------
// Registration

class CountingTarget : public IDropTarget {
 public:
  // As in BorrowedBlockObject, the count starts at the test's own 1 and nothing is deleted. It
  // measures how many references a registration holds.
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  ULONG refs = 1;
};

// Declared ahead because the registration test needs it before the window procedure appears. The
// default arguments live here and may not be repeated at the definition.
HWND PlainWindow(int x, int y, int cx, int cy, HWND parent = nullptr, DWORD style = 0);

TEST_F(OleTest, RegistrationRulesAndTheOleInitialisedQuery) {
  HWND w = PlainWindow(10, 10, 50, 50);
  HWND other = PlainWindow(70, 10, 50, 50);
  CountingTarget t;
  EXPECT_TRUE(nv::com::OleInitializedOnThread());
  EXPECT_EQ(RegisterDragDrop(nullptr, &t), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(w, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
  ASSERT_EQ(RegisterDragDrop(w, &t), S_OK);
  // One reference for the test and one for the registration. The refused second registration must
  // not add another.
  EXPECT_EQ(t.refs, 2u);
  EXPECT_EQ(RegisterDragDrop(w, &t), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RevokeDragDrop(w), S_OK);
  EXPECT_EQ(t.refs, 1u);
  // A window destroyed while registered lets its target go.
  ASSERT_EQ(RegisterDragDrop(w, &t), S_OK);
  DestroyWindow(w);
  ASSERT_EQ(RegisterDragDrop(other, &t), S_OK);
  // Destroying the first window should take the count from 2 to 1 and the new registration back to
  // 2. A target still held by the dead window would give 3.
  EXPECT_EQ(t.refs, 2u);
  EXPECT_EQ(RevokeDragDrop(other), S_OK);
  DestroyWindow(other);

  // A thread without OLE may not register; CoInitializeEx alone is not OLE.
  HRESULT without = S_OK, coOnly = S_OK, after = S_OK;
  // Each flag starts at the opposite of its expected value, so a step that never ran cannot pass.
  // The thread only records; the checks follow the join.
  bool before = true, during = false, undone = true;
  std::thread([&] {
    HWND x = PlainWindow(10, 10, 50, 50);
    before = nv::com::OleInitializedOnThread();
    without = RegisterDragDrop(x, &t);
    // This starts COM on the thread but not OLE, so the registration that follows must fail just
    // as it did with neither.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    coOnly = RegisterDragDrop(x, &t);
    CoUninitialize();
    OleInitialize(nullptr);
    during = nv::com::OleInitializedOnThread();
    after = RegisterDragDrop(x, &t);
    RevokeDragDrop(x);
    OleUninitialize();
    undone = nv::com::OleInitializedOnThread();
    DestroyWindow(x);
  }).join();
  EXPECT_FALSE(before);
  EXPECT_EQ(without, E_OUTOFMEMORY);
  EXPECT_EQ(coOnly, E_OUTOFMEMORY);
  EXPECT_TRUE(during);
  EXPECT_EQ(after, S_OK);
  EXPECT_FALSE(undone);
  EXPECT_EQ(t.refs, 1u);
}

// ---------------------------------------------------------------------------
// Scripted drags

std::vector<UINT> g_vscrolls;  // scroll codes the target window received

// Logs only the scroll code in the low word and still passes the message on, so the window
// otherwise behaves as usual.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_VSCROLL) g_vscrolls.push_back(LOWORD(wp));
  return DefWindowProc(h, m, wp, lp);
}

HWND PlainWindow(int x, int y, int cx, int cy, HWND parent, DWORD style) {
  // The class is registered once, on the first call from any thread; initialising a local static
  // is thread-safe, so later calls only create windows.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "NvOleTestWindow";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  // With a parent, the position is relative to its client area; without one it is in screen
  // coordinates. Pop-up windows here have no border unless a style adds one, so client points are
  // easy to compute.
  DWORD s = style | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP);
  return CreateWindowEx(0, "NvOleTestWindow", "", s, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

// Takes what reaches it: events as text, a drop's data, and an effect that
// follows the keys (Ctrl copies) when the data carries the test format.
class RecordingTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd* w, COleDataObject* d, DWORD keys, CPoint p) override {
    return Note("enter", w, d, keys, p);
  }
  DROPEFFECT OnDragOver(CWnd* w, COleDataObject* d, DWORD keys, CPoint p) override {
    return Note("over", w, d, keys, p);
  }
  void OnDragLeave(CWnd*) override { events.push_back("leave"); }
  BOOL OnDrop(CWnd*, COleDataObject* d, DROPEFFECT effect, CPoint p) override {
    HGLOBAL g = d->GetGlobalData(TestFormat());
    // Copies the bytes out first, because the handle returned by GetGlobalData is the caller's to
    // free.
    dropped = Bytes(g);
    GlobalFree(g);
    events.push_back("drop " + std::to_string(effect) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return TRUE;
  }
  // With `chosen` set, OnDropEx decides (and OnDrop is not asked).
  DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint) override {
    // The value -1 tells the framework that the drop was not handled here, so it goes on to
    // OnDrop. Nothing is logged in that case, which keeps ordinary event lists free of this call.
    if (chosen == static_cast<DROPEFFECT>(-1)) return chosen;
    events.push_back("dropex " + std::to_string(dropDefault) + " of " + std::to_string(dropList));
    return chosen;
  }
  DROPEFFECT chosen = static_cast<DROPEFFECT>(-1);
  // Logs the point in client coordinates and marks Ctrl and a released left button. The mark
  // \"up\" thus shows the final query made at the moment of release.
  DROPEFFECT Note(const char* what, CWnd*, COleDataObject* d, DWORD keys, CPoint p) {
    std::string e = std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    if (keys & MK_CONTROL) e += " ctrl";
    if (!(keys & MK_LBUTTON)) e += " up";
    events.push_back(e);
    if (!d->IsDataAvailable(TestFormat())) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  std::vector<std::string> events;
  std::string dropped;
};

// Runs one step of the script each time the loop asks whether to go on,
// noting the cursor the previous step left.
class ScriptedSource : public COleDropSource {
 public:
  SCODE QueryContinueDrag(BOOL esc, DWORD keys) override {
    started = true;
    // Recorded before the step runs, so entry 0 is the state before the script and entry n the
    // state after n steps. The scroll counts follow the same numbering.
    cursors.push_back(nv::test::CurrentCursor());
    scrolls.push_back(g_vscrolls.size());
    if (next < steps.size()) steps[next++]();
    // The base class decides from the arguments passed in, which predate the step just run. Input
    // made by a step therefore takes effect on a later query. Once the steps run out, only this
    // decision remains.
    return COleDropSource::QueryContinueDrag(esc, keys);
  }
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  // Atomic because the delay test reads it from another thread while the drag loop runs.
  std::atomic<bool> started{false};
  std::vector<HCURSOR> cursors;
  std::vector<size_t> scrolls;
};

class Drag : public OleTest {
 protected:
  void SetUp() override {
    OleTest::SetUp();
    // Set before any window or drag exists, so no delay is measured partly in real time. The base
    // TearDown switches it back.
    NvClockSetManual(TRUE);
    g_vscrolls.clear();
    source_ = PlainWindow(50, 50, 300, 200);
    target_ = PlainWindow(450, 50, 300, 200);
    // The child covers screen points 470,70 to 570,150, so the usual drop point 500,100 lies over
    // it and reaches the target through its parent.
    child_ = PlainWindow(20, 20, 100, 80, target_);  // not registered: its parent takes the drop
    ASSERT_TRUE(dropTarget_.Register(CWnd::FromHandle(target_)));
    data_.CacheGlobalData(TestFormat(), Block("dragged"));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // Revoked while the window still exists; the windows then go child first.
    dropTarget_.Revoke();
    for (HWND h : {child_, target_, source_}) DestroyWindow(h);
    nv::test::RunUntilIdle();
    OleTest::TearDown();
  }
  // Presses the left button in the source window and moves a little, so the
  // drag begins at once (no start rectangle).
  void Press() {
    // The press is processed before the move is queued, so that DoDragDrop starts with the button
    // down and finds a movement waiting.
    nv::test::MouseDown(100, 100);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(101, 100);
  }
  static std::function<void()> Move(int x, int y) {
    return [x, y] { nv::test::MouseMove(x, y); };
  }
  static std::function<void()> Up(int x, int y) {
    return [x, y] { nv::test::MouseUp(x, y); };
  }
  static std::function<void()> Key(UINT vk, bool down) {
    return [vk, down] { down ? nv::test::KeyDown(vk) : nv::test::KeyUp(vk); };
  }
  HWND source_ = nullptr, target_ = nullptr, child_ = nullptr;
  RecordingTarget dropTarget_;
  COleDataSource data_;
};

TEST_F(Drag, EnterOverLeaveAndDropWithKeysAndCursors) {
  ScriptedSource src;
  // The points lie over the child, then back over the source, then over the child again. Screen
  // 500,100 becomes 50,50 in the target at 450,50, and 480,80 becomes 30,30. Ctrl stays down to
  // the end, so the drop copies.
  src.steps = {Move(500, 100),  Move(510, 110),   Key(VK_CONTROL, true), Move(100, 100),
               Move(480, 80),   Up(480, 80)};
  Press();
  DROPEFFECT result = data_.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &src);
  // The script leaves Ctrl pressed, so it is released here before later input.
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  EXPECT_EQ(result, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  // Client points of the target; over the child the parent answers. The drop
  // asks the effect once more with the keys of the release.
  EXPECT_EQ(dropTarget_.events, (std::vector<std::string>{"enter 50,50", "over 60,60", "over 60,60 ctrl", "leave",
                                                          "enter 30,30 ctrl", "over 30,30 ctrl up", "drop 1 30,30"}));
  EXPECT_EQ(dropTarget_.dropped, "dragged");
  // The default cursors: none over the source, move, copy with Ctrl.
  ASSERT_GE(src.cursors.size(), 6u);
  // Entry 0 is over the source, 1 follows the move onto the target, 3 follows pressing Ctrl, and 4
  // follows the return to the source.
  EXPECT_EQ(src.cursors[0], LoadCursor(nullptr, IDC_NO));
  EXPECT_EQ(src.cursors[1], LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(src.cursors[3], LoadCursor(nullptr, IDC_CROSS));
  EXPECT_EQ(src.cursors[4], LoadCursor(nullptr, IDC_NO));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Drag, OnDropExChoosesFromTheListInsteadOfOnDrop) {
  // Any value other than -1 makes OnDropEx final. The log reads 2 of 6: the default effect is move
  // (2), and the list is move plus link (2 + 4).
  dropTarget_.chosen = DROPEFFECT_LINK;
  ScriptedSource src;
  src.steps = {Move(500, 100), Up(500, 100)};
  Press();
  EXPECT_EQ(data_.DoDragDrop(DROPEFFECT_MOVE | DROPEFFECT_LINK, nullptr, &src),
            static_cast<DROPEFFECT>(DROPEFFECT_LINK));
  EXPECT_EQ(dropTarget_.events, (std::vector<std::string>{"enter 50,50", "over 50,50 up", "dropex 2 of 6"}));
  // Empty text shows that OnDrop was not called, since it is the only place that reads the data.
  EXPECT_EQ(dropTarget_.dropped, "");
}

TEST_F(Drag, EndsWithoutADrop) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
    DWORD allowed;
    std::vector<std::string> events;
  };
  // In the last case move (2) and link (4) share no bit, so the effect is none. On release the
  // target then gets a leave, without the extra query that comes before a permitted drop.
  const Case cases[] = {
      {"escape", {Move(500, 100), Key(VK_ESCAPE, true)}, DROPEFFECT_MOVE, {"enter 50,50", "leave"}},
      {"other button", {Move(500, 100), [] { nv::test::MouseDown(500, 100, 1); }}, DROPEFFECT_MOVE,
       {"enter 50,50", "leave"}},
      {"released where nobody takes drops", {Move(500, 100), Move(200, 100), Up(200, 100)}, DROPEFFECT_MOVE,
       {"enter 50,50", "leave"}},
      // The target wants a move; the source allows only a link.
      {"effect not allowed", {Move(500, 100), Up(500, 100)}, DROPEFFECT_LINK, {"enter 50,50", "leave"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's target serves all the cases, so its log has to start empty each time.
    dropTarget_.events.clear();
    ScriptedSource src;
    src.steps = c.steps;
    Press();
    EXPECT_EQ(data_.DoDragDrop(c.allowed, nullptr, &src), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    // Releases every input a case may have left pressed, whichever way it ended. Otherwise the
    // next press would start with a button or key already down.
    nv::test::KeyUp(VK_ESCAPE);
    nv::test::MouseUp(500, 100, 1);
    nv::test::MouseUp(500, 100);
    nv::test::RunUntilIdle();
    EXPECT_EQ(dropTarget_.events, c.events);
    EXPECT_EQ(dropTarget_.dropped, "");
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Drag, StartsOutsideTheStartRectangleOrAfterTheDelay) {
  // Surrounds the press point 100,100 by 10 pixels on each side, so 105,105 is inside and 120,100
  // is outside.
  CRect start(90, 90, 110, 110);  // screen coordinates: nobody holds the capture
  // Moving inside the rectangle and releasing there is a click, not a drag.
  {
    ScriptedSource src;
    nv::test::MouseDown(100, 100);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(105, 105);
    // The release is queued before DoDragDrop runs; the call finds it while still waiting to start
    // and returns without asking the source anything.
    nv::test::MouseUp(105, 105);
    EXPECT_EQ(data_.DoDragDrop(DROPEFFECT_MOVE, &start, &src), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_FALSE(src.started);
  }
  // Leaving it starts the drag.
  {
    ScriptedSource src;
    src.steps = {Move(500, 100), Up(500, 100)};
    nv::test::MouseDown(100, 100);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(105, 105);
    nv::test::MouseMove(120, 100);
    EXPECT_EQ(data_.DoDragDrop(DROPEFFECT_MOVE, &start, &src), static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
    EXPECT_TRUE(src.started);
  }
  // Holding still starts it once the delay has passed, not a moment before.
  {
    ScriptedSource src;
    src.steps = {Move(500, 100), Up(500, 100)};
    nv::test::MouseDown(100, 100);
    nv::test::RunUntilIdle();
    // Starts as true so that the test fails if the clock thread gives up before it can sample the
    // real value.
    bool earlyStart = true;
    // Waits that already exist are counted first, so that one more than this means the drag loop
    // has begun its own timed wait.
    DWORD others = NvClockTimedWaiters();
    std::thread clock([&] {
      // Advancing earlier could move the clock before the loop has set its deadline, and the delay
      // would then count from the wrong moment.
      ASSERT_TRUE(NvClockWaitForTimedWaiters(others + 1, 20000));
      NvClockAdvance(COleDropSource::nDragDelay - 1);
      // One unit before the deadline the loop must be waiting again. Only then is the flag read,
      // so a drag that started too early would be seen.
      ASSERT_TRUE(NvClockWaitForTimedWaiters(others + 1, 20000));
      earlyStart = src.started;
      NvClockAdvance(1);
    });
    // This call blocks until the drag ends, which is why the clock has to be advanced from another
    // thread.
    DROPEFFECT result = data_.DoDragDrop(DROPEFFECT_MOVE, &start, &src);
    clock.join();
    EXPECT_FALSE(earlyStart);
    EXPECT_EQ(result, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  }
  EXPECT_EQ(dropTarget_.dropped, "dragged");
}

TEST_F(Drag, RestingNearTheEdgeScrollsAfterTheDelayThenEachInterval) {
  // A target with a vertical scroll bar; its client area's bottom edge band
  // is the scroll inset.
  HWND scroller = PlainWindow(450, 300, 300, 200, nullptr, WS_VSCROLL);
  RecordingTarget t;
  ASSERT_TRUE(t.Register(CWnd::FromHandle(scroller)));
  RECT client;
  GetClientRect(scroller, &client);
  // Three pixels above the bottom of the client area, which leaves out the scroll bar, and so
  // within the band that scrolls down.
  POINT edge{100, client.bottom - 3};
  ClientToScreen(scroller, &edge);
  // Advances time first and then moves the pointer, so the drag loop handles the movement at the
  // new time.
  auto Wait = [](DWORD ms, POINT p) {
    return [ms, p] {
      NvClockAdvance(ms);
      nv::test::MouseMove(p.x, p.y);
    };
  };
  // One pixel to the side of the first point. Steps alternate between the two so that each is a
  // real movement inside the band.
  POINT edge2{edge.x + 1, edge.y};
  ScriptedSource src;
  // Resting for exactly the delay does not scroll; one unit more gives the first line. The repeat
  // interval works the same way: exactly the interval gives nothing, and one more unit gives the
  // second line.
  src.steps = {Move(edge.x, edge.y),
               Wait(COleDropTarget::nScrollDelay, edge2),  // the delay itself is not enough
               Wait(1, edge),
               Wait(COleDropTarget::nScrollInterval, edge2),
               Wait(1, edge),
               Move(edge.x, edge.y - 50),  // away from the edge: no more scrolling
               Wait(COleDropTarget::nScrollInterval + 1, POINT{edge.x + 1, edge.y - 50}),
               Up(edge.x + 1, edge.y - 50)};
  Press();
  DROPEFFECT result = data_.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL, nullptr, &src);
  // The source allows the scroll flag, but the result of the finished drag holds only the move.
  EXPECT_EQ(result, static_cast<DROPEFFECT>(DROPEFFECT_MOVE));
  // Scroll counts seen before each step: after steps 1..7.
  std::vector<size_t> seen(src.scrolls.begin() + 1, src.scrolls.begin() + 8);
  // Entry 0, from before the script, is skipped. The count rises to 1 after step 3 and to 2 after
  // step 5, then stays at 2 although step 7 waits longer than an interval away from the edge.
  EXPECT_EQ(seen, (std::vector<size_t>{0, 0, 1, 1, 2, 2, 2}));
  EXPECT_EQ(g_vscrolls, (std::vector<UINT>{SB_LINEDOWN, SB_LINEDOWN}));
  // In the band the window's own handlers are not asked; away from it they are again.
  ASSERT_FALSE(t.events.empty());
  // A search limited to position 0 is a prefix test. The first logged event is an \"over\", not an
  // \"enter\", because the pointer entered the window inside the band.
  EXPECT_EQ(t.events.front().rfind("over", 0), 0u);
  EXPECT_EQ(t.dropped, "dragged");
  // The target is a local object, so its registration ends before the window and the object go.
  t.Revoke();
  DestroyWindow(scroller);
}

}  // namespace
