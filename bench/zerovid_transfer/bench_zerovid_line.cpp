// Zerovid's transfers through the whole stack, in real time, beside the line's
// own floor:
//  - a 512 KiB firmware image (S2 records of 32 bytes, word addresses) is
//    flashed to the fake modem program over a pseudo-terminal: the program
//    (in this process, on the headless display) drives its Firmware Flash
//    dialog as a user does, through its packet control and the serial server;
//  - a 1 MiB file goes out through Send File in packets of 1024 bytes, and
//    the modem puts every packet back on the air to the program itself, which
//    receives the file, acknowledges each packet and writes the file.
// The floor of each is a bare request/answer ping-pong between two processes
// over a pseudo-terminal with the same bytes each way per record (per file
// packet: per exchange of it), timed in the same run. The two take turns;
// printed are records (packets) and bytes per second, the time per record and
// its ratio to the floor's (below 3 is the aim), and the whole flash's time
// (under 10 s is the aim). Every run's result is checked: the modem's image
// against the records, the received file against the one sent.
//
//   bench_zerovid_line [--benchmark_filter=WORD] [--rounds N] [--split]
//
// WORD picks "flash" or "file" (a word that names neither, nor the program,
// runs nothing). --split prints where each flash's time per record went.
// Everything is made in one temporary folder that goes at the end; the
// registry and session are the run's own.
#include <mfc.h>
#include <win/binding.h>
#include <win/childprocess.h>
#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/displaytest.h>

#include <com.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/FrameCommands.h"
#include "app/MainFrame.h"
#include "app/ZerovidApp.h"
#include "protocol/HostMessage.h"
#include "transfer/FirmwareFlash.h"
#include "transfer/SendFileLogic.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
  return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- the floor -----------------------------------------------------------------------------

// A pseudo-terminal in raw mode between this process (on the terminal side,
// where the serial server sits) and a child (on the master side, where the
// fake modem sits). Per record the two go through the exchanges in turn:
// this side writes a request of its size and reads the whole answer, the
// child reads the whole request and writes the answer.
struct PtyPingPong {
  using Exchange = std::pair<size_t, size_t>;  // request bytes, answer bytes
  int master = -1, slave = -1;
  pid_t child = -1;
  std::vector<Exchange> exchanges;

  static bool Full(int fd, char* buffer, size_t n, bool write) {
    for (size_t done = 0; done < n;) {
      const ssize_t k = write ? ::write(fd, buffer + done, n - done) : ::read(fd, buffer + done, n - done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += static_cast<size_t>(k);
    }
    return true;
  }

  bool Start(std::vector<Exchange> per) {
    exchanges = std::move(per);
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) return false;
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    child = fork();
    if (child == 0) {
      std::vector<char> buffer(65536, 'a');
      for (;;) {
        for (const Exchange& e : exchanges) {
          if (!Full(master, buffer.data(), e.first, false) || !Full(master, buffer.data(), e.second, true)) _exit(0);
        }
      }
    }
    return child > 0;
  }
  // Seconds for `records` records.
  double Records(int records) {
    std::vector<char> buffer(65536, 'q');
    const auto t0 = Clock::now();
    for (int i = 0; i < records; ++i) {
      for (const Exchange& e : exchanges) {
        if (!Full(slave, buffer.data(), e.first, true) || !Full(slave, buffer.data(), e.second, false)) return 0;
      }
    }
    return Seconds(t0);
  }
  ~PtyPingPong() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// ---- the program and its modem ------------------------------------------------------------

constexpr int kPort = 7;

bool Register() {
  const std::string programs[] = {SERIAL_SERVER, MANAGER_SERVER, REGSVR};
  return nv::test::RunProgram({programs[0], "/RegServer"}) == 0 &&
         nv::test::RunProgram({programs[1], "-regserver"}) == 0 &&
         nv::test::RunProgram({programs[2], "/s", QUIBX_MODULE}) == 0 &&
         nv::test::RunProgram({programs[2], "/s", CHAIN_MODULE}) == 0;
}

bool MapComPort(int n, const std::string& device) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &k, nullptr) != ERROR_SUCCESS)
    return false;
  const std::string name = "COM" + std::to_string(n);
  const LONG r = RegSetValueEx(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                               static_cast<DWORD>(device.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

// Watches a control's text: `seen` is called with each text it is given.
struct TextWatch {
  HWND hwnd = nullptr;
  std::function<void(const std::string&)> seen;
  TextWatch(HWND control, std::function<void(const std::string&)> f) : hwnd(control), seen(std::move(f)) {
    nv::PushSubclass(hwnd, &Proc, this);
  }
  ~TextWatch() {
    if (::IsWindow(hwnd)) nv::RemoveSubclass(hwnd, &Proc, this);
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object) {
    const LRESULT r = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
    if (msg == WM_SETTEXT && lParam) static_cast<TextWatch*>(object)->seen(reinterpret_cast<LPCSTR>(lParam));
    return r;
  }
};

// With --split: where a flash record's time goes. "program": from the
// record's acknowledgement to the next record going out (the dialog's steps,
// the paints between them); "line": from there to the next acknowledgement
// (the packet through the control, the serial server and the
// pseudo-terminal to the modem and back), of which "write" is the frame's
// hand-over of the packet (the call into the serial server, which the
// program waits for).
struct Split {
  bool on = false;
  Clock::time_point acked, sent;
  double program = 0, line = 0, write = 0;
  int records = 0, writes = 0;

  void Status(const std::string& text) {
    const auto now = Clock::now();
    if (text.find("Received ACK") != std::string::npos) {
      acked = now;
      if (records > 0) line += Seconds(sent, now);
    } else if (text.find("Waiting for ACK") != std::string::npos) {
      sent = now;
      if (records++ > 0) program += Seconds(acked, now);
    }
  }
  void Print() {
    if (on && records > 1 && writes > 0)
      std::printf("    per record: program %.1f us, line %.1f us (of which the write call %.1f us)\n",
                  1e6 * program / (records - 1), 1e6 * line / (records - 1), 1e6 * write / writes);
    program = line = write = 0;
    records = writes = 0;
  }
  // A file's packets: the writes the program made for each and their time.
  void PrintWrites(size_t packets, double seconds) {
    if (on && writes > 0 && packets > 0)
      std::printf("    per packet: %.2f writes of %.1f us each, %.1f us of %.1f us in them\n",
                  static_cast<double>(writes) / packets, 1e6 * write / writes, 1e6 * write / packets,
                  1e6 * seconds / packets);
    write = 0;
    writes = 0;
  }
  static LRESULT TimeWrites(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* object) {
    if (msg != WM_WRITE_TO_DEVICE) return nv::CallNextSubclass(hwnd, msg, wParam, lParam);
    auto* self = static_cast<Split*>(object);
    const auto t0 = Clock::now();
    const LRESULT r = nv::CallNextSubclass(hwnd, msg, wParam, lParam);
    self->write += Seconds(t0);
    ++self->writes;
    return r;
  }
};
Split g_split;

// 512 KiB in S2 records of 32 bytes from word address 0x300000 on; `data`
// gets the image.
std::string Firmware(std::vector<BYTE>& data) {
  std::string text = "S00F000068656C6C6F202020202000003C\n";
  char line[128];
  uint32_t seed = 7;
  data.clear();
  for (uint32_t address = 0x300000; data.size() < (512u << 10); address += 16) {
    unsigned sum = 0x24 + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    int n = std::snprintf(line, sizeof line, "S224%06X", address);
    for (int i = 0; i < 32; ++i) {
      seed = seed * 1103515245u + 12345u;
      const BYTE b = static_cast<BYTE>(seed >> 16);
      data.push_back(b);
      sum += b;
      n += std::snprintf(line + n, sizeof line - n, "%02X", b);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\n", ~sum & 0xFF);
    text += line;
  }
  return text + "S804000000FB\n";
}

struct Outcome {
  double seconds = 0;  // 0: it failed
  std::string why;
};

// Flash Firmware with the file as a user runs it: binary records, Flash
// pressed, the dialog's own loop running until it reads "Finished.". Timed
// from the press to that status.
Outcome Flash(CMainFrame& frame, const std::string& file) {
  using F = CFirmwareFlashLogic;
  Outcome out;
  Clock::time_point start, finished;
  bool done = false;
  std::string last;
  std::unique_ptr<TextWatch> status, button;
  nv::test::DialogScript script(
      [&](HWND dlg) {
        SetDlgItemText(dlg, F::IDC_PATH, file.c_str());
        SendDlgItemMessage(dlg, F::IDC_TEXT, BM_SETCHECK, BST_UNCHECKED, 0);
        status = std::make_unique<TextWatch>(GetDlgItem(dlg, F::IDC_STATUS), [&](const std::string& text) {
          if (g_split.on) g_split.Status(text);
          last = text;
          if (text == "Finished.") {
            finished = Clock::now();
            done = true;
          }
        });
        // Back to "Flash": the flash has ended, one way or another.
        button = std::make_unique<TextWatch>(GetDlgItem(dlg, F::IDC_FLASH), [dlg](const std::string& text) {
          if (text == "Flash") ::PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        start = Clock::now();
        SendMessage(GetDlgItem(dlg, F::IDC_FLASH), BM_CLICK, 0, 0);
      },
      nv::test::DialogMatch::Template(F::IDD));
  nv::test::ScriptedMessageBoxes boxes({}, IDNO);
  frame.SendMessage(WM_COMMAND, ID_FLASH_FIRMWARE);
  status.reset();
  button.reset();
  if (done) out.seconds = Seconds(start, finished);
  else out.why = "the flash ended with \"" + last + "\"";
  for (const auto& box : boxes.Boxes()) out.why += " [box: " + box.text + "]";
  if (!boxes.Boxes().empty()) out.seconds = 0;
  return out;
}

// Send File with the file in packets of 1024 bytes, acknowledged; the
// modem puts the packets back to the program, which writes the file under
// ".\Files". Timed from the press to the sender's end.
Outcome SendFile(CMainFrame& frame, const std::string& file) {
  using S = CSendFileLogic;
  Outcome out;
  frame.SendMessage(WM_COMMAND, ID_SEND_FILE);
  CSendFileDlg& dlg = frame.m_dlgSendFile;
  if (!dlg.IsWindowVisible()) {
    out.why = "Send File did not show";
    return out;
  }
  SetDlgItemText(dlg.m_hWnd, S::IDC_PATH, file.c_str());
  SetDlgItemText(dlg.m_hWnd, S::IDC_PACKET_SIZE, "1024");
  bool done = false;
  std::string last;
  TextWatch status(GetDlgItem(dlg.m_hWnd, S::IDC_STATUS), [&](const std::string& text) {
    if (!text.empty()) last = text;
  });
  TextWatch button(GetDlgItem(dlg.m_hWnd, S::IDC_SEND), [&](const std::string& text) { done = text == "Send"; });
  nv::test::ScriptedMessageBoxes boxes({}, IDNO);
  const auto start = Clock::now();
  SendMessage(GetDlgItem(dlg.m_hWnd, S::IDC_SEND), BM_CLICK, 0, 0);
  const auto limit = start + std::chrono::minutes(5);
  while (!done && Clock::now() < limit) {
    if (!AfxPumpMessage()) break;
  }
  const auto end = Clock::now();
  dlg.SendMessage(WM_COMMAND, IDCANCEL);
  if (done) out.seconds = Seconds(start, end);
  else out.why = "the transfer did not end (\"" + last + "\")";
  for (const auto& box : boxes.Boxes()) out.why += " [box: " + box.text + "]";
  if (!boxes.Boxes().empty()) out.seconds = 0;
  return out;
}

// The machine's load (the last minute's average) as each round starts: the
// figures of a shared machine mean little without it.
void PrintLoads(const std::vector<double>& loads) {
  std::printf("  %-40s", "  load average as each round started");
  for (double load : loads) std::printf(" %.2f", load);
  std::printf(" (%ld processors)\n", sysconf(_SC_NPROCESSORS_ONLN));
  std::fflush(stdout);
}

double Load() {
  double load = -1;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

void Print(const char* work, size_t records, double perRecordBytes, const std::vector<double>& ours,
           const std::vector<double>& floor) {
  const double a = Median(ours), f = Median(floor);
  if (a <= 0 || f <= 0) {
    std::printf("  %-40s (failed)\n", work);
    return;
  }
  std::printf("  %-40s %8.0f records/s %7.2f MB/s %7.1f us/record  whole %6.2f s (best %6.2f s)\n", work,
              records / a, records * perRecordBytes / a / 1e6, 1e6 * a / records, a,
              *std::min_element(ours.begin(), ours.end()));
  std::printf("  %-40s %8.0f records/s %7.1f us/record  ratio to the floor %5.2f\n", "  pty ping-pong floor",
              records / f, 1e6 * f / records, a / f);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string filter;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    if (a == "--split") g_split.on = true;
  }
  for (char& c : filter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto wanted = [&filter](const char* name) {
    return filter.empty() || filter.find(name) != std::string::npos || std::string("zerovid line").find(filter) != std::string::npos;
  };
  const bool flash = wanted("flash"), file = wanted("file");
  if (!flash && !file) return 0;

  std::string dir = std::filesystem::temp_directory_path().string() + "/nvbench-line-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  setenv("NORVALE_REGISTRY", (dir + "/registry.db").c_str(), 1);
  setenv("NORVALE_SESSION", (dir + "/session").c_str(), 1);
  // The received file goes to ".\Files".
  std::filesystem::current_path(dir);
  signal(SIGPIPE, SIG_IGN);
  nv::test::UseHeadless(1280, 1024);
  CoInitialize(nullptr);
  int status = 0;
  {
    std::printf("Zerovid through the whole stack over a pseudo-terminal, in real time, beside the pty's own "
                "request/answer floor (%d rounds, medians)\n", rounds);
    const std::string image = dir + "/flashed.bin";
    nv::test::ChildProcess modem(FAKEMODEM_PROGRAM,
                                 {"--pty", "--type", "3", "--echo", "--report-period", "60000", "--image", image});
    const std::string line = modem.Line();
    std::unique_ptr<CZerovidApp> app;
    if (line.rfind("PTY ", 0) != 0 || !Register() || !MapComPort(kPort, line.substr(4))) {
      std::printf("  the modem or the servers did not start: %s\n", line.c_str());
      status = 1;
    } else {
      {
        CWinApp probe("Zerovid");
        probe.SetRegistryKey("Norvale");
        probe.WriteProfileInt("General", "Port", kPort);
      }
      app = std::make_unique<CZerovidApp>();
      if (!app->InitInstance() || !app->GetMainFrame() || !app->GetMainFrame()->IsConnected()) {
        std::printf("  Zerovid did not connect to COM%d\n", kPort);
        status = 1;
      }
    }
    if (status == 0) {
      CMainFrame& frame = *app->GetMainFrame();
      if (g_split.on) nv::PushSubclass(frame.GetSafeHwnd(), &Split::TimeWrites, &g_split);
      if (flash) {
        std::vector<BYTE> data;
        const std::string firmware = dir + "/firmware.s19";
        std::ofstream(firmware) << Firmware(data);
        const size_t records = data.size() / 32;
        SRecord record;
        record.type = 2;
        record.dataCount = 32;
        const size_t request = BuildFlashBinaryData(1, record).GetSize();
        const BYTE reply[4] = {};
        const size_t answer = CHostMessage::MakeCrc(FIRMWARE_FLASH, 0, reply, CHostMessage::crcBoth).GetSize();
        PtyPingPong floor;
        if (!floor.Start({{request, answer}})) std::printf("  no pseudo-terminal for the floor\n");
        std::vector<double> ours, floors, loads;
        for (int r = 0; r < rounds; ++r) {
          loads.push_back(Load());
          // The floor's halves before and after, so that both meet the same load.
          const double before = floor.Records(static_cast<int>(records / 2));
          std::filesystem::remove(image);
          const Outcome o = Flash(frame, firmware);
          const double after = floor.Records(static_cast<int>(records - records / 2));
          floors.push_back(before > 0 && after > 0 ? before + after : 0);
          g_split.Print();
          if (o.seconds > 0) {
            // The modem writes its image right after its last answer.
            for (int i = 0; i < 500 && !std::filesystem::exists(image); ++i) ::Sleep(10);
            if (ReadBytes(image) != data) {
              std::printf("  the flashed image differs from the records\n");
              status = 1;
            }
          } else {
            std::printf("  flash failed: %s\n", o.why.c_str());
            status = 1;
          }
          ours.push_back(status == 0 ? o.seconds : 0);
        }
        char work[96];
        std::snprintf(work, sizeof work, "flash 512 KiB (%zu records of 32 bytes)", records);
        Print(work, records, 32, ours, floors);
        PrintLoads(loads);
      }
      if (file && status == 0) {
        const std::string source = dir + "/source.bin";
        std::vector<BYTE> bytes(size_t{1} << 20);
        uint32_t seed = 3;
        for (BYTE& b : bytes) b = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        constexpr size_t kData = 1024 - 14;
        const size_t packets = (bytes.size() + kData - 1) / kData;
        // A G3 device (2-byte prefixes) with flow control, as the modem's
        // traffic shows it: per packet, the data packet goes out (behind the
        // program's acknowledgement of the last packet handed to it) and
        // comes back with its confirmation and the device's acknowledgement;
        // the receiver's reply goes out and its confirmation comes back; the
        // program acknowledges the data packet handed to it, and the reply
        // comes back.
        const size_t header = 8, confirm = header + 4, flowAck = header;
        const size_t data = header + 2 + 14 + kData, reply = header + 2 + 16;
        PtyPingPong floor;
        if (!floor.Start({{flowAck + data, confirm + flowAck + data}, {reply, confirm}, {flowAck, reply}}))
          std::printf("  no pseudo-terminal for the floor\n");
        std::vector<double> ours, floors, loads;
        for (int r = 0; r < rounds; ++r) {
          loads.push_back(Load());
          const double before = floor.Records(static_cast<int>(packets / 2));
          g_split.PrintWrites(0, 0);
          const Outcome o = SendFile(frame, source);
          const double after = floor.Records(static_cast<int>(packets - packets / 2));
          floors.push_back(before > 0 && after > 0 ? before + after : 0);
          if (g_split.on && o.seconds > 0) g_split.PrintWrites(packets, o.seconds);
          if (o.seconds <= 0) {
            std::printf("  send failed: %s\n", o.why.c_str());
            status = 1;
          } else if (ReadBytes(dir + "/Files/source.bin") != bytes) {
            std::printf("  the received file differs from the one sent\n");
            status = 1;
          }
          ours.push_back(status == 0 ? o.seconds : 0);
          std::filesystem::remove(dir + "/Files/source.bin");
        }
        char work[96];
        std::snprintf(work, sizeof work, "send 1 MiB file (%zu packets of %zu bytes)", packets, kData);
        Print(work, packets, static_cast<double>(kData), ours, floors);
        PrintLoads(loads);
      }
    }
    if (app) {
      if (CMainFrame* frame = app->GetMainFrame(); frame && frame->GetSafeHwnd()) frame->SendMessage(WM_CLOSE);
      MSG msg;
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) ::DispatchMessage(&msg);
      app->ExitInstance();
      app.reset();
    }
  }
  CoUninitialize();
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(dir, ec);
  return status;
}
