// Side by side with the tools a user would pick instead. Each comparison runs
// our code and the peer on the same work in the same run (best of a few runs
// each) and prints both figures and the ratio: above 1 means we are faster.
//
//   bench_versus [--benchmark_filter=WORD]   runs the groups whose name holds WORD
//
// A peer that is not installed (scripts/setup installs them) is reported and
// its row skipped. Everything is made in one temporary folder that goes at the end.
#include <win/gdi.h>
#include <win/registry.h>

#include <com.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if VERSUS_HAVE_PIXMAN
#include <pixman.h>
#endif

#include "comx_bench.h"
#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/LoggerProfile.h"
#include "logger/ViewSchemes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The fastest of `runs` timings of f, in seconds.
double Best(int runs, const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

std::string g_dir;  // the run's temporary folder

// One printed comparison. Times in seconds for the same work: the ratio is the
// peer's time over ours.
void Row(const char* work, const char* peer, double ours, double theirs, const char* unit = nullptr,
         double perRun = 0) {
  if (ours <= 0 || theirs <= 0) {
    std::printf("  %-44s %-34s %s\n", work, peer, "(failed)");
    return;
  }
  if (unit && perRun > 0)
    std::printf("  %-44s %-34s ours %10.3g %-9s peer %10.3g %-9s ratio %5.2f\n", work, peer, perRun / ours, unit,
                perRun / theirs, unit, theirs / ours);
  else
    std::printf("  %-44s %-34s ours %8.2f ms  peer %8.2f ms  ratio %5.2f\n", work, peer, ours * 1e3, theirs * 1e3,
                theirs / ours);
  std::fflush(stdout);
}

void Missing(const char* work, const char* peer) { std::printf("  %-44s %-34s (peer not installed)\n", work, peer); }

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= p.size()) {
    size_t to = p.find(':', from);
    if (to == std::string::npos) to = p.size();
    if (access((p.substr(from, to - from) + "/" + program).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Runs a program with its output thrown away; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::printf("  %s exited with status %d\n", args[0].c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return false;
}

// ---- Sabrel ------------------------------------------------------------------------------

// S2 records of 32 data bytes. Sabrel's addresses count 16-bit words, the
// peers' count bytes; the two files hold the same payload in lines of the same
// length and differ only in their address fields. Sabrel's file has a hole
// every 64 KiB, as firmware does; 16 MiB of bytes fill the whole 24-bit space
// of the peers' file, which leaves it none.
std::string MakeSRecords(size_t payload, bool wordAddresses) {
  std::string text = "S00F000068656C6C6F202020202000003C\r\n";
  text.reserve(payload * 5 / 2);
  char line[128];
  uint32_t address = wordAddresses ? 0x300000 : 0;
  uint32_t seed = 1;
  for (size_t done = 0; done < payload; done += 32) {
    unsigned sum = 36 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    int n = std::snprintf(line, sizeof line, "S224%06X", static_cast<unsigned>(address));
    for (int i = 0; i < 32; ++i) {
      seed = seed * 1103515245u + 12345u;
      unsigned b = (seed >> 16) & 0xFF;
      sum += b;
      n += std::snprintf(line + n, sizeof line - n, "%02X", b);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\r\n", ~sum & 0xFF);
    text += line;
    address += wordAddresses ? 16 : 32;
    if (wordAddresses && (done + 32) % 65536 == 0) address += 0x100;
  }
  return text + "S804000000FB\r\n";
}

void CompareSabrel() {
  std::printf("S-record file to binary image (16 MiB payload)\n");
  const std::string words = g_dir + "/words.s19", bytes = g_dir + "/bytes.s19";
  std::ofstream(words, std::ios::binary) << MakeSRecords(16 << 20, true);
  std::ofstream(bytes, std::ios::binary) << MakeSRecords(16 << 20, false);
  bool converted = true;
  double ours = Best(3, [&] { converted = Run({SABREL_EXE, "-i", words, "-o", g_dir + "/fw.sbin"}) && converted; });
  if (!converted) ours = 0;
  // A peer that fails is reported, never timed as if it had done the work.
  if (OnPath("objcopy")) {
    bool ok = true;
    const double peer = Best(3, [&] { ok = Run({"objcopy", "-I", "srec", "-O", "binary", bytes, g_dir + "/fw.bin"}) && ok; });
    Row("sabrel (also computes the CRC-32)", "objcopy -I srec -O binary", ours, ok ? peer : 0);
  } else {
    Missing("sabrel", "objcopy");
  }
  if (OnPath("srec_cat")) {
    bool ok = true;
    const double peer = Best(3, [&] { ok = Run({"srec_cat", bytes, "-o", g_dir + "/fw2.bin", "-binary"}) && ok; });
    Row("sabrel (also computes the CRC-32)", "srec_cat -o -binary", ours, ok ? peer : 0);
  } else {
    Missing("sabrel", "srec_cat");
  }
}

// ---- the serial relay --------------------------------------------------------------------
// The relay's comparisons (socat between two pty pairs, a plain poll() fan-out
// to four clients) belong here, beside the others, as one more group.

// ---- Logger store ------------------------------------------------------------------------

struct NullHost : IEventStoreHost {
  void PostViewMessage(UINT, WPARAM) override {}
  void SendCriticalCommand(const std::string&, const std::string&, int, int) override {}
  void DebugOutput(const std::string&) override {}
};

struct LoggerWorld {
  CLoggerProfile profile;
  CViewSchemeList schemes{profile};
  CEventStore store;
  CLogToFile logToFile;
  CLogDocumentCore doc{store, schemes, logToFile};
  NullHost host;
  std::vector<CLogEvent> samples;
  std::vector<std::string> texts, files;

  LoggerWorld() {
    CViewScheme& s = schemes.m_current;
    // Criteria as a user sets them: most events pass, few are marked.
    s.m_viewFilter.SetRules(nullptr, "1-8", "~heartbeat");
    s.m_filterNewLogs.SetRules(nullptr, nullptr, "spurious|ignore me");
    s.m_critical.SetRules(nullptr, "9-10", "fatal");
    s.m_tool1.SetRules(nullptr, nullptr, "crash dump");
    s.m_tool2.SetRules("1000000000-", nullptr, nullptr);
    const char* words[] = {"timeout", "retry", "sync", "link", "crc", "frame", "ack", "nack",
                           "phy",     "mac",   "adp",  "boot", "tx",  "rx",    "lqi", "rssi"};
    for (int i = 0; i < CViewScheme::kHighlights; ++i) s.m_highlights[i].SetRules(nullptr, nullptr, words[i]);
    store.SetViewScheme(&s);
    store.SetHost(&host);
    for (int i = 0; i < 4096; ++i) {
      CLogEvent e;
      e.m_level = static_cast<BYTE>(1 + i % 8);
      texts.push_back("modem " + std::to_string(i % 1000) + " reports " + words[i % 16] + " on channel " +
                      std::to_string(i % 7));
      files.push_back("C:\\work\\plc\\src\\module" + std::to_string(i % 50) + ".c");
      e.m_text.Assign(texts.back());
      e.m_fileName.Assign(files.back());
      e.m_line = static_cast<WORD>(100 + i % 900);
      e.m_time = 1700000000 + i;
      e.m_milliseconds = static_cast<WORD>(i % 1000);
      samples.push_back(e);
    }
  }

  // A new log of n events, each listed and coloured as the view does.
  size_t Fill(size_t n) {
    store.ClearStore();
    size_t highlighted = 0;
    for (size_t i = 0; i < n; ++i) {
      const CLogEvent& e = samples[i % samples.size()];
      store.AddNewEvent(e);
      highlighted += schemes.m_current.FindHighlight(e) != nullptr;
    }
    return highlighted;
  }
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The same events as rows, inserted with one prepared statement in one transaction.
bool SqliteInsert(sqlite3* db, const LoggerWorld& w, size_t n) {
  if (!Exec(db, "DELETE FROM events") || !Exec(db, "BEGIN")) return false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO events VALUES (?,?,?,?,?,?,?)", -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  for (size_t i = 0; i < n && ok; ++i) {
    const CLogEvent& e = w.samples[i % w.samples.size()];
    const std::string& text = w.texts[i % w.texts.size()];
    const std::string& file = w.files[i % w.files.size()];
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_int(st, 2, e.m_level);
    sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, file.data(), static_cast<int>(file.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 5, e.m_line);
    sqlite3_bind_int64(st, 6, e.m_time);
    sqlite3_bind_int(st, 7, e.m_milliseconds);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return Exec(db, "COMMIT") && ok;
}

sqlite3* SqliteOpen(const std::string& name) {
  sqlite3* db = nullptr;
  if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) return nullptr;
  Exec(db, "PRAGMA journal_mode=OFF");
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE IF NOT EXISTS events(seq INTEGER, level INTEGER, text TEXT, file TEXT, line INTEGER, "
           "time INTEGER, ms INTEGER)");
  return db;
}

struct RowRead {
  int64_t seq;
  int level, line, ms;
  int64_t time;
  std::string text, file;
};

void CompareLogger() {
  constexpr size_t kEvents = 1000000;
  std::printf("Logger: 1,000,000 events (criteria and 15 highlights active)\n");
  LoggerWorld w;
  w.Fill(kEvents);  // the memory a log takes stays for the next one
  const double intake = Best(3, [&] { w.Fill(kEvents); });
  sqlite3* mem = SqliteOpen(":memory:");
  SqliteInsert(mem, w, kEvents);
  const double inserts = Best(3, [&] {
    if (!SqliteInsert(mem, w, kEvents)) std::printf("  sqlite insert failed\n");
  });
  sqlite3_close(mem);
  Row("events into the store", "SQLite in-memory prepared inserts", intake, inserts, "events/s", kEvents);

  const std::string lgr = g_dir + "/million.lgr";
  if (w.doc.Save(lgr) != static_cast<long>(kEvents)) std::printf("  save failed\n");
  const double load = Best(3, [&] {
    if (!w.doc.Load(lgr)) std::printf("  load failed\n");
  });
  const std::string dbPath = g_dir + "/million.db";
  sqlite3* file = SqliteOpen(dbPath);
  SqliteInsert(file, w, kEvents);
  sqlite3_close(file);
  const double read = Best(3, [&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT seq, level, text, file, line, time, ms FROM events", -1, &st, nullptr);
    std::vector<RowRead> rows;
    rows.reserve(kEvents);
    while (sqlite3_step(st) == SQLITE_ROW) {
      RowRead r;
      r.seq = sqlite3_column_int64(st, 0);
      r.level = sqlite3_column_int(st, 1);
      r.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
      r.file.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3));
      r.line = sqlite3_column_int(st, 4);
      r.time = sqlite3_column_int64(st, 5);
      r.ms = sqlite3_column_int(st, 6);
      rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows.size() != kEvents) std::printf("  sqlite read %zu rows\n", rows.size());
  });
  Row(".lgr file loaded", "SQLite file read into rows", load, read, "events/s", kEvents);
  w.store.ClearStore();
}

// ---- raster ------------------------------------------------------------------------------

struct Surface {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
  Surface(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    std::memset(bits, 0x80, static_cast<size_t>(w) * h * 4);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

void CompareRaster() {
  constexpr int W = 1280, H = 1024, kReps = 100;
  std::printf("Raster: 1280x1024, 32-bit pixels, %d operations per timing\n", kReps);
#if VERSUS_HAVE_PIXMAN
  Surface a(W, H), b(W, H);
  HBRUSH br = CreateSolidBrush(RGB(12, 34, 56));
  RECT r{0, 0, W, H};
  const double fill = Best(5, [&] {
    for (int i = 0; i < kReps; ++i) FillRect(a.dc, &r, br);
  });
  const double pixFill = Best(5, [&] {
    for (int i = 0; i < kReps; ++i) pixman_fill(b.bits, W, 32, 0, 0, W, H, 0x000C2238);
  });
  DeleteObject(br);
  Row("FillRect", "pixman_fill", fill, pixFill, "Mpix/s", 1e-6 * W * H * kReps);
  const double blit = Best(5, [&] {
    for (int i = 0; i < kReps; ++i) BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY);
  });
  const double pixBlt = Best(5, [&] {
    for (int i = 0; i < kReps; ++i) pixman_blt(a.bits, b.bits, W, W, 32, 32, 0, 0, 0, 0, W, H);
  });
  Row("BitBlt SRCCOPY", "pixman_blt", blit, pixBlt, "Mpix/s", 1e-6 * W * H * kReps);
#else
  Missing("FillRect, BitBlt", "pixman");
#endif
}

// ---- cross-process calls -----------------------------------------------------------------

// A child that answers every 64-byte message on its socket with the same bytes:
// the bare cost of a round trip between two processes.
double SocketPingPong(int trips) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    close(sv[0]);
    char buf[64];
    for (;;) {
      size_t got = 0;
      while (got < sizeof buf) {
        ssize_t n = read(sv[1], buf + got, sizeof buf - got);
        if (n <= 0) _exit(0);
        got += static_cast<size_t>(n);
      }
      if (write(sv[1], buf, sizeof buf) != static_cast<ssize_t>(sizeof buf)) _exit(0);
    }
  }
  close(sv[1]);
  char msg[64] = {1};
  const double t = Best(3, [&] {
    for (int i = 0; i < trips; ++i) {
      if (write(sv[0], msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) return;
      size_t got = 0;
      while (got < sizeof msg) {
        ssize_t n = read(sv[0], msg + got, sizeof msg - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
    }
  });
  close(sv[0]);
  waitpid(pid, nullptr, 0);
  return t;
}

void PrepareComServer() {
  nv::com::RegisterInterfaceMarshallers(benchcomx::kMarshallers, 1);
  HKEY k = nullptr;
  std::string key = "CLSID\\" + nv::com::GuidToString(CLSID_BenchEcho) + "\\LocalServer32";
  RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  std::string exe = BENCH_COMX_SERVER;
  RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()), static_cast<DWORD>(exe.size() + 1));
  RegCloseKey(k);
}

// Round trips of the smallest call from a thread of the given apartment kind.
double ComRoundTrips(DWORD init, int trips) {
  double t = 0;
  std::thread([&] {
    CoInitializeEx(nullptr, init);
    {
      CComPtr<IBenchEcho> p;
      if (SUCCEEDED(CoCreateInstance(CLSID_BenchEcho, nullptr, CLSCTX_LOCAL_SERVER, IID_IBenchEcho,
                                     reinterpret_cast<void**>(&p)))) {
        LONG echo = 0, v = 0;
        for (int i = 0; i < 1000; ++i) p->Ping(++v, &echo);  // warm
        t = Best(3, [&] {
          for (int i = 0; i < trips; ++i) p->Ping(++v, &echo);
        });
      }
    }
    CoUninitialize();
  }).join();
  return t;
}

// Eight processes that only burn processor time, for as long as they live.
std::vector<pid_t> StartBusy(int n) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopBusy(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

void CompareCom() {
  constexpr int kTrips = 20000;
  std::printf("Cross-process calls: %d round trips of a one-integer call vs 64-byte socket ping-pong\n", kTrips);
  PrepareComServer();
  for (int busy : {0, 8}) {
    std::vector<pid_t> pids = StartBusy(busy);
    const double pingPong = SocketPingPong(kTrips);
    const double sta = ComRoundTrips(COINIT_APARTMENTTHREADED, kTrips);
    const double mta = ComRoundTrips(COINIT_MULTITHREADED, kTrips);
    StopBusy(pids);
    const char* peer = "Unix-socket ping-pong";
    Row(busy ? "COM round trip, STA caller, 8 busy processes" : "COM round trip, STA caller", peer, sta, pingPong,
        "calls/s", kTrips);
    Row(busy ? "COM round trip, MTA caller, 8 busy processes" : "COM round trip, MTA caller", peer, mta, pingPong,
        "calls/s", kTrips);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
  }
  for (char& c : filter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string dir = std::filesystem::temp_directory_path().string() + "/nvbench-versus-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  g_dir = dir;
  // Our own registry and session directory: the COM server is registered and
  // started in them, never in the user's.
  setenv("NORVALE_REGISTRY", (dir + "/registry.db").c_str(), 1);
  setenv("NORVALE_SESSION", (dir + "/session").c_str(), 1);

  std::printf("Side by side with the peers (ratio above 1: we are faster)\n");
  const std::pair<const char*, void (*)()> groups[] = {
      {"sabrel", CompareSabrel},
      // {"relay", ...}: the serial relay's group goes here.
      {"logger", CompareLogger},
      {"raster", CompareRaster},
      {"com", CompareCom},
  };
  for (const auto& [name, run] : groups)
    if (filter.empty() || std::string(name).find(filter) != std::string::npos || filter.find(name) != std::string::npos)
      run();

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
