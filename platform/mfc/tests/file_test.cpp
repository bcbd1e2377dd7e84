// CMemFile, CSharedFile, CFile and CStdioFile.
#include "mfc_test_support.h"

#include <win/testsandbox.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Exercises the file classes over memory buffers, global-memory blocks and files on disk, checking
// lengths, positions, short reads and reported errors. The disk tests work in a temporary
// directory, and several check the stored bytes through ReadAll, which uses a binary standard
// stream so that the result doesn't depend on the classes under test. Exceptions arrive as
// pointers, so the handlers call Delete and set a flag asserted after the try; without it, a call
// that threw nothing would pass. Many steps rely on the position left by the step before, so
// reordering them changes the expected numbers.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CMemFile, GrowsReadsShortAndSeeks) {
  CMemFile f(16);
  std::string data(1000, 'x');
  // The cast wraps every 256 bytes; 500 is not a multiple of 256, so swapping the two halves
  // written below would show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  f.Write(data.data(), 500);
  f.Write(data.data() + 500, 500);
  EXPECT_EQ(f.GetLength(), 1000u);
  EXPECT_EQ(f.GetPosition(), 1000u);
  f.SeekToBegin();
  std::string back(1200, '\0');
  EXPECT_EQ(f.Read(back.data(), 1200), 1000u);  // short at the end
  EXPECT_EQ(back.substr(0, 1000), data);
  EXPECT_EQ(f.Read(back.data(), 10), 0u);

  // Writing after a seek past the end leaves zeros in the gap.
  f.Seek(10, CFile::end);
  // The position is 1010, ten past the 1000 bytes, so one more byte makes the length 1011.
  f.Write("A", 1);
  EXPECT_EQ(f.GetLength(), 1011u);
  // Going back 11 from 1011 lands on 1000, the first byte of the gap.
  f.Seek(-11, CFile::current);
  char gap[10];
  EXPECT_EQ(f.Read(gap, 10), 10u);
  EXPECT_EQ(std::string(gap, 10), std::string(10, '\0'));

  // The position was 1010 after reading the gap; shrinking must also pull it back to the new end.
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.GetPosition(), 5u);
  bool threw = false;
  try {
    // With a length of 5 this asks for position -1, before the start of the file.
    f.Seek(-6, CFile::end);
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);

  // Detach empties the file and passes the buffer to the caller, who must release it with free.
  BYTE* p = f.Detach();
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(std::memcmp(p, data.data(), 5), 0);
  std::free(p);
}

TEST(CMemFile, AttachedBuffers) {
  // Without a grow step the file is the buffer and cannot grow.
  BYTE fixed[4] = {1, 2, 3, 4};
  CMemFile f(fixed, sizeof fixed);
  EXPECT_EQ(f.GetLength(), 4u);
  BYTE b[4];
  EXPECT_EQ(f.Read(b, 4), 4u);
  f.SeekToBegin();
  f.Write("zz", 2);
  EXPECT_EQ(fixed[0], 'z');
  bool threw = false;
  try {
    // The position is 2 after "zz", so four bytes would end at 6 in a buffer of 4.
    f.Write("abcd", 4);
  } catch (CMemoryException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  // The array lives on the stack, so the detached pointer is only compared and not freed.
  EXPECT_EQ(f.Detach(), fixed);

  // With a grow step an attached malloc'ed buffer starts empty and grows.
  BYTE* block = static_cast<BYTE*>(std::malloc(8));
  CMemFile g;
  // The block has to come from malloc because growing past 8 bytes may reallocate it.
  g.Attach(block, 8, 8);
  EXPECT_EQ(g.GetLength(), 0u);
  g.Write(std::string(100, 'q').data(), 100);
  EXPECT_EQ(g.GetLength(), 100u);
  // Frees what Detach returns rather than block, which may be stale once the buffer has grown.
  std::free(g.Detach());
}

TEST(CSharedFile, DetachGivesATrimmedGlobalBlock) {
  CSharedFile f(GMEM_MOVEABLE, 4096);
  Bytes bytes = Cat({D(0x01020304), Text("payload")});
  f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  HGLOBAL h = f.Detach();
  ASSERT_NE(h, nullptr);
  // Four bytes for the DWORD and seven for the text make 11, not the 4096 of the grow step.
  EXPECT_EQ(GlobalSize(h), bytes.size());

  CSharedFile reader;
  // FALSE forbids growth, which the write below depends on to fail.
  reader.SetHandle(h, FALSE);
  EXPECT_EQ(reader.GetLength(), bytes.size());
  Bytes back(bytes.size());
  EXPECT_EQ(reader.Read(back.data(), static_cast<UINT>(back.size())), back.size());
  EXPECT_EQ(back, bytes);
  bool threw = false;
  try {
    reader.Write(std::string(100, 'x').data(), 100);  // not allowed to grow
  } catch (CMemoryException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  // The reader owns the block now and frees it.
}

TEST(CFile, OpenReadWriteSeekAndErrors) {
  nv::test::TempDir dir("nvmfc");
  std::string path = (dir / "data.bin");
  {
    CFile f;
    CFileException e;
    // Given an exception object, Open reports failure through its result and fills in e, whereas
    // the opening constructor throws.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &e));
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetPosition(), 11u);
    EXPECT_EQ(f.GetFileName(), "data.bin");
    EXPECT_EQ(f.GetFileTitle(), "data");
    f.Close();
  }
  EXPECT_EQ(ReadAll(path), "hello world");
  {
    // modeNoTruncate keeps the existing 11 bytes that modeCreate alone would discard.
    CFile f(path.c_str(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.SeekToEnd(), 11u);
    f.Write("!", 1);
    f.SeekToBegin();
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 12u);
    EXPECT_STREQ(buf, "hello world!");
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    CFileStatus st;
    EXPECT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 5u);
  }
  EXPECT_EQ(ReadAll(path), "hello");

  CFile missing;
  CFileException e;
  EXPECT_FALSE(missing.Open((dir / "none.bin").c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
  bool threw = false;
  try {
    CFile f((dir / "none.bin").c_str(), CFile::modeRead);
  } catch (CFileException* fe) {
    EXPECT_EQ(fe->m_cause, CFileException::fileNotFound);
    fe->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);

  // An exclusive open keeps a second handle out.
  {
    // The inner scope closes this exclusive handle before the file is renamed below.
    CFile first(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    CFile second;
    // Allowing sharing on the second open doesn't help, since the first handle's mode denies it.
    EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  }

  CFile::Rename(path.c_str(), (dir / "renamed.bin").c_str());
  CFileStatus status;
  EXPECT_TRUE(CFile::GetStatus((dir / "renamed.bin").c_str(), status));
  EXPECT_EQ(status.m_size, 5u);
  CFile::Remove((dir / "renamed.bin").c_str());
  threw = false;
  try {
    CFile::Remove((dir / "renamed.bin").c_str());
  } catch (CFileException* fe) {
    fe->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
}

// An archive over a file, and over a handle wrapped without ownership.
TEST(CFile, ArchiveOverFileAndWrappedHandle) {
  nv::test::TempDir dir("nvmfc");
  std::string path = (dir / "archive.dat");
  {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store, 4096);
    ar << CString("name") << static_cast<DWORD>(7);
    ar.Close();
  }
  // Appending after the end, as a log written while it runs does.
  {
    CFile f(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    CArchive ar(&f, CArchive::store, 4096);
    // The archive buffers what it stores, so moving the file before the first insertion makes the
    // later flush land at the end. That flush happens when ar is destroyed, which comes before f
    // because it was declared after it.
    f.SeekToEnd();
    ar << static_cast<WORD>(9);
  }
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The second pass would fail if the first wrapper had closed the handle.
  for (int pass = 0; pass < 2; ++pass) {
    CFile wrapped(h);
    // Both passes share the handle's file position, which the first leaves at the end.
    wrapped.SeekToBegin();
    CArchive ar(&wrapped, CArchive::load, 4096);
    CString s;
    DWORD d;
    WORD w;
    ar >> s >> d >> w;
    EXPECT_EQ(s, "name");
    EXPECT_EQ(d, 7u);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(ar.Read(&w, 2), 0u);
  }
  EXPECT_TRUE(CloseHandle(h));  // the wrappers left the handle open
}

TEST(CStdioFile, TextLinesAsGiven) {
  nv::test::TempDir dir("nvmfc");
  std::string path = (dir / "lines.txt");
  {
    CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    f.WriteString("first\n");
    f.WriteString("second\r\n");
    f.WriteString("third");
  }
  EXPECT_EQ(ReadAll(path), "first\nsecond\r\nthird");  // stored as given
  CStdioFile f(path.c_str(), CFile::modeRead | CFile::typeText);
  CString line;
  EXPECT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, "first");
  // Six counts the newline, which was consumed though it is missing from line.
  EXPECT_EQ(f.GetPosition(), 6u);
  EXPECT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, "second");
  char buf[16];
  // A last line without a newline is still returned; only the next call reports the end.
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "third");
  EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
  EXPECT_FALSE(f.ReadString(line));
  f.SeekToBegin();
  // A size of 4 leaves room for three characters and the terminator.
  EXPECT_STREQ(f.ReadString(buf, 4), "fir");
  // The rest of the same line follows, and this overload keeps the newline that the CString one
  // strips.
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "st\n");
  char raw[3];
  // Plain reads continue exactly where line reading stopped.
  EXPECT_EQ(f.Read(raw, 3), 3u);
  EXPECT_EQ(std::string(raw, 3), "sec");
}
