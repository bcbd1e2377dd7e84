// Archive throughput: 100 MB of mixed primitives written to and read from a
// memory file through CArchive.
#include <mfc.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr size_t kTargetBytes = 100u * 1024 * 1024;
// One record: BYTE, WORD, DWORD, LONG, LONGLONG, float, double = 31 bytes,
// and every 16th record a 10-character string (11 bytes).
constexpr size_t kRecordBytes = 31;
constexpr size_t kRecords = kTargetBytes / kRecordBytes;
const CString kText("0123456789");

void WriteAll(CArchive& ar) {
  for (size_t i = 0; i < kRecords; ++i) {
    ar << static_cast<BYTE>(i) << static_cast<WORD>(i) << static_cast<DWORD>(i) << static_cast<LONG>(i)
       << static_cast<LONGLONG>(i) << static_cast<float>(i) << static_cast<double>(i);
    if ((i & 15) == 0) ar << kText;
  }
}

size_t ReadAll(CArchive& ar) {
  size_t sum = 0;
  CString s;
  for (size_t i = 0; i < kRecords; ++i) {
    BYTE b;
    WORD w;
    DWORD d;
    LONG l;
    LONGLONG q;
    float f;
    double x;
    ar >> b >> w >> d >> l >> q >> f >> x;
    sum += b + w + d + static_cast<size_t>(l) + static_cast<size_t>(q) + static_cast<size_t>(f) +
           static_cast<size_t>(x);
    if ((i & 15) == 0) {
      ar >> s;
      sum += static_cast<size_t>(s.GetLength());
    }
  }
  return sum;
}

// The memory file is reused, so the figure is the archive's own cost; the
// first-touch page faults of growing a new 100 MB buffer are measured apart.
void BM_ArchiveWrite(benchmark::State& state) {
  CMemFile file(1024 * 1024);
  size_t bytes = 0;
  for (auto _ : state) {
    file.SetLength(0);
    {
      CArchive ar(&file, CArchive::store);
      WriteAll(ar);
      ar.Close();
    }
    bytes = static_cast<size_t>(file.GetLength());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArchiveWriteNewFile(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    CMemFile file(1024 * 1024);
    {
      CArchive ar(&file, CArchive::store);
      WriteAll(ar);
      ar.Close();
    }
    bytes = static_cast<size_t>(file.GetLength());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveWriteNewFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArchiveRead(benchmark::State& state) {
  CMemFile file(1024 * 1024);
  {
    CArchive ar(&file, CArchive::store);
    WriteAll(ar);
    ar.Close();
  }
  size_t bytes = static_cast<size_t>(file.GetLength());
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    benchmark::DoNotOptimize(ReadAll(ar));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
