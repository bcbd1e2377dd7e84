// Date formatting: a million GetDateFormat calls must take less than a
// second (the item rate must exceed 1,000,000/s).
#include <win/kernel.h>

#include <benchmark/benchmark.h>

namespace {

void BM_GetDateFormatShort(benchmark::State& state) {
  SYSTEMTIME st{};
  st.wYear = 2004;
  st.wMonth = 3;
  st.wDay = 5;
  char buf[64];
  for (auto _ : state) {
    int n = GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, sizeof buf);
    benchmark::DoNotOptimize(n);
    st.wDay = static_cast<WORD>(st.wDay % 28 + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDateFormatShort);

void BM_GetDateFormatPicture(benchmark::State& state) {
  SYSTEMTIME st{};
  st.wYear = 2004;
  st.wMonth = 3;
  st.wDay = 5;
  char buf[64];
  for (auto _ : state) {
    int n = GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, "dddd, MMMM d, yyyy", buf, sizeof buf);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDateFormatPicture);

}  // namespace
