// controlhost <ProgID>: runs one packet control in a process of its own.
//
// The control is item 1044 of a hidden dialog made from a template, as a
// real host embeds it. Commands, one per line on stdin:
//   connect <chain info>   connect?   info?   write <hex bytes>
//   request <n>   requestex <type> <format>   clear
//   setup <parent window>   browse <text>   settings <text>   quit
// and, for DravelX, the script members:
//   script <text>   run   stop   var? <name>   setvar <name> <hex bytes>
//   exists? <name>   delvar <name>   loadlib <path>   clearlibs
// (a script is one line: line ends mean nothing to the language but the
// end of a line comment).
// Output lines: "READY", "OK <command> <result>" and, for every event,
// "EVENT <dispatch id> <arguments>" (numbers, "texts", [hex bytes]).
#include <ControlIds.h>

#include <com.h>
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win32.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns stdin lines into calls on one embedded control and prints answers and events as text. A
// reader thread posts each line to the main thread, where the message loop hands it to
// CHostDlg::Run, which makes the call and prints one OK line after it returns. Events arrive
// through OnCmdMsg on the way, so one raised during a call is printed before that command's OK.
// The class id picks the dialog template and the Ids table, which lets the same Run serve both
// controls.
constexpr UINT WM_COMMAND_LINE = WM_APP + 1;
constexpr UINT IDC_CONTROL = 1044;

// Flushed per line because stdout to a pipe is block buffered: a program waiting for an answer
// would otherwise not see it.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Two upper-case digits per byte with single spaces between: the bytes 2 and 1 give "02 01", and n
// = 0 gives an empty string without reading p.
std::string Hex(const BYTE* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// Unwraps one level of by-reference VARIANT first, so such an argument prints like a direct one. A
// type without a case prints its number, as "vt11" for VT_BOOL, instead of being dropped.
std::string ArgText(const VARIANT& v0) {
  const VARIANT& v = (v0.vt == (VT_BYREF | VT_VARIANT) && v0.pvarVal) ? *v0.pvarVal : v0;
  switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_BSTR: return "\"" + nv::com::ToUtf8(v.bstrVal) + "\"";
    case VT_EMPTY: return "empty";
    case VT_ARRAY | VT_UI1: {
      if (!v.parray) return "[]";
      // These defaults describe an empty range, so an array whose bounds stay unset prints "[]".
      // Bounds are inclusive: 0 and 1 mean 1 - 0 + 1 = 2 bytes.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(v.parray, 1, &lo);
      SafeArrayGetUBound(v.parray, 1, &hi);
      BYTE* p = nullptr;
      std::string s;
      if (hi >= lo && SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&p)))) {
        s = Hex(p, static_cast<size_t>(hi - lo + 1));
        SafeArrayUnaccessData(v.parray);
      }
      return "[" + s + "]";
    }
    default: return "vt" + std::to_string(v.vt);
  }
}

// Splits at white space, not at every second digit: "2 1" gives the bytes 02 and 01. Empty text
// gives no bytes.
std::vector<BYTE> ParseHex(const std::string& text) {
  std::vector<BYTE> bytes;
  std::istringstream in(text);
  std::string b;
  while (in >> b) bytes.push_back(static_cast<BYTE>(std::stoul(b, nullptr, 16)));
  return bytes;
}

// The members whose dispatch ids differ between the two controls.
struct Ids {
  // The two tables below fill these by position, so a change of order here must be made in both.
  // DISPID_UNKNOWN in requestEx marks a control without that method.
  DISPID browse, write, settings, setup, request, requestEx, clear;
  bool script;  // DravelX's script members
};
const Ids kQuibXIds = {QUIBX_DISPID_BROWSE,        QUIBX_DISPID_WRITE,         QUIBX_DISPID_CHANGESETTINGS,
                       QUIBX_DISPID_SETUPDIALOG,   QUIBX_DISPID_REQUESTPACKET, DISPID_UNKNOWN,
                       QUIBX_DISPID_CLEARPACKETS, false};
const Ids kDravelXIds = {DRAVELX_DISPID_BROWSE,        DRAVELX_DISPID_WRITE,           DRAVELX_DISPID_CHANGESETTINGS,
                         DRAVELX_DISPID_SETUPDIALOG,   DRAVELX_DISPID_REQUESTPACKET,   DRAVELX_DISPID_REQUESTPACKETEX,
                         DRAVELX_DISPID_CLEARPACKETS, true};

class CHostDlg : public CDialog {
 public:
  CHostDlg(UINT idd, const Ids& ids) : CDialog(idd), m_ids(ids) {}
  // Attached to the control by DDX_Control during the dialog's creation; unusable before Create
  // has succeeded.
  CWnd m_ctl;

  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONTROL, m_ctl);
  }

  // Every event of the control, whatever its id.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (static_cast<UINT>(nCode) == CN_EVENT && pExtra && nID == IDC_CONTROL) {
      auto* e = static_cast<AFX_EVENT*>(pExtra);
      // Property notifications travel under CN_EVENT too; those go on to the base class.
      if (e->m_eventKind == AFX_EVENT::event) {
        std::string line = "EVENT " + std::to_string(e->m_dispid);
        DISPPARAMS* dp = e->m_pDispParams;
        std::string args;
        // Automation stores arguments last first, so counting down restores the declared order:
        // with cArgs 2 it visits rgvarg[1], then rgvarg[0]. The test decrements before the body
        // runs, which keeps the unsigned index in range, and a null dp gives no arguments.
        for (UINT i = dp ? dp->cArgs : 0; i-- > 0;) args += (args.empty() ? "" : ",") + ArgText(dp->rgvarg[i]);
        Say(args.empty() ? line : line + " " + args);
        return TRUE;
      }
    }
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }

  std::string GetText(DISPID id) {
    CString s;
    m_ctl.GetProperty(id, VT_BSTR, &s);
    return std::string(s.GetString());
  }

  void Run(const std::string& line) {
    // Only the first space separates, so the argument keeps its own spaces. Without a space, npos
    // makes substr take the whole line as the command.
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (cmd == "connect") {
      m_ctl.SetProperty(PACKETCTL_DISPID_CONNECT, VT_BSTR, arg.c_str());
      // Reads the property back, so the answer shows what the control now holds, not what was
      // asked for.
      Say("OK connect " + GetText(PACKETCTL_DISPID_CONNECT));
    } else if (cmd == "connect?") {
      Say("OK connect? " + GetText(PACKETCTL_DISPID_CONNECT));
    } else if (cmd == "info?") {
      Say("OK info? " + GetText(PACKETCTL_DISPID_INFO));
    } else if (cmd == "write") {
      std::vector<BYTE> bytes = ParseHex(arg);
      COleSafeArray sa;
      sa.CreateOneDim(VT_UI1, static_cast<DWORD>(bytes.size()), bytes.data());
      long written = 0;
      // The arguments pass through a variadic call that converts nothing, so each must have the
      // type its VTS entry names; VTS_VARIANT takes a pointer.
      m_ctl.InvokeHelper(m_ids.write, DISPATCH_METHOD, VT_I4, &written, EVENT_PARAM(VTS_VARIANT), static_cast<const VARIANT*>(&sa));
      Say("OK write " + std::to_string(written));
    } else if (cmd == "request") {
      short r = 0;
      // Base 0 reads decimal, 0x hexadecimal and leading-zero octal: "010" requests 8. The
      // parameter is signed, so 0xFFFF goes out as -1.
      m_ctl.InvokeHelper(m_ids.request, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_I2),
                         static_cast<short>(std::stol(arg, nullptr, 0)));
      Say("OK request " + std::to_string(r));
    } else if (cmd == "requestex" && m_ids.requestEx != DISPID_UNKNOWN) {
      // A control without this method never gets here; its line falls through the chain to "OK
      // requestex unknown".
      std::istringstream in(arg);
      std::string t, f;
      in >> t >> f;
      short r = 0;
      m_ctl.InvokeHelper(m_ids.requestEx, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_I2 VTS_I2),
                         static_cast<short>(std::stol(t, nullptr, 0)), static_cast<short>(std::stol(f, nullptr, 0)));
      Say("OK requestex " + std::to_string(r));
    } else if (cmd == "clear") {
      short r = 0;
      m_ctl.InvokeHelper(m_ids.clear, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_NONE));
      Say("OK clear " + std::to_string(r));
    } else if (cmd == "setup") {
      // The parent: a window handle in decimal, or "self" for this host's own.
      long parent = arg == "self" ? static_cast<long>(reinterpret_cast<INT_PTR>(m_hWnd)) : std::stol(arg, nullptr, 0);
      m_ctl.InvokeHelper(m_ids.setup, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I4), parent);
      // Printed only when the call has returned, so a modal dialog holds this answer back until it
      // closes.
      Say("OK setup");
    } else if (cmd == "browse") {
      CString r;
      m_ctl.InvokeHelper(m_ids.browse, DISPATCH_METHOD, VT_BSTR, &r, EVENT_PARAM(VTS_BSTR), arg.c_str());
      Say("OK browse " + std::string(r.GetString()));
    } else if (cmd == "settings") {
      short r = 0;
      m_ctl.InvokeHelper(m_ids.settings, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_BSTR), arg.c_str());
      Say("OK settings " + std::to_string(r));
    } else if (m_ids.script && RunScriptMember(cmd, arg)) {
    } else if (cmd == "hwnd?") {
      // Printed in decimal, which setup parses, so another process can be given this window as a
      // parent.
      Say("OK hwnd? " + std::to_string(reinterpret_cast<INT_PTR>(m_hWnd)));
    } else {
      // Unknown commands are answered too, so a caller that waits for one OK per line does not
      // hang.
      Say("OK " + cmd + " unknown");
    }
  }

  // DravelX's script members; false for a command that is none of them.
  bool RunScriptMember(const std::string& cmd, const std::string& arg) {
    if (cmd == "script") {
      m_ctl.SetProperty(DRAVELX_DISPID_SCRIPTTEXT, VT_BSTR, arg.c_str());
      Say("OK script");
    } else if (cmd == "run" || cmd == "stop" || cmd == "clearlibs") {
      DISPID id = cmd == "run" ? DRAVELX_DISPID_RUNSCRIPT
                  : cmd == "stop" ? DRAVELX_DISPID_STOPSCRIPT
                                  : DRAVELX_DISPID_CLEARLIBRARIES;
      // This method returns nothing, hence VT_EMPTY and an answer without a number.
      if (id == DRAVELX_DISPID_CLEARLIBRARIES) {
        m_ctl.InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_NONE));
        Say("OK " + cmd);
      } else {
        short r = 0;
        m_ctl.InvokeHelper(id, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_NONE));
        Say("OK " + cmd + " " + std::to_string(r));
      }
    } else if (cmd == "var?") {
      VARIANT v;
      VariantInit(&v);
      m_ctl.InvokeHelper(DRAVELX_DISPID_GETVARIABLEVALUE, DISPATCH_METHOD, VT_VARIANT, &v, EVENT_PARAM(VTS_BSTR),
                         arg.c_str());
      Say("OK var? " + ArgText(v));
      // Frees what the returned value holds, so it must come after ArgText has read it.
      VariantClear(&v);
    } else if (cmd == "setvar") {
      // "setvar x 02 01" gives the name x and two bytes; a name alone sends an empty array.
      size_t sp = arg.find(' ');
      std::string name = arg.substr(0, sp);
      std::vector<BYTE> bytes = ParseHex(sp == std::string::npos ? "" : arg.substr(sp + 1));
      COleSafeArray sa;
      sa.CreateOneDim(VT_UI1, static_cast<DWORD>(bytes.size()), bytes.data());
      m_ctl.InvokeHelper(DRAVELX_DISPID_SETVARIABLEVALUE, DISPATCH_METHOD, VT_EMPTY, nullptr,
                         EVENT_PARAM(VTS_BSTR VTS_VARIANT), name.c_str(), static_cast<const VARIANT*>(&sa));
      Say("OK setvar");
    } else if (cmd == "exists?" || cmd == "delvar" || cmd == "loadlib") {
      DISPID id = cmd == "exists?" ? DRAVELX_DISPID_ISVARIABLEEXISTS
                  : cmd == "delvar"  ? DRAVELX_DISPID_DELETEVARIABLE
                                     : DRAVELX_DISPID_LOADLIBRARY;
      short r = 0;
      m_ctl.InvokeHelper(id, DISPATCH_METHOD, VT_I2, &r, EVENT_PARAM(VTS_BSTR), arg.c_str());
      Say("OK " + cmd + " " + std::to_string(r));
    } else {
      // Nothing has been printed on this path, so Run can go on and give the one answer itself.
      return false;
    }
    return true;
  }

 private:
  Ids m_ids;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: controlhost <ProgID>\n", stderr);
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid = GUID_NULL;
  std::u16string progid = nv::com::Utf8ToUtf16(argv[1]);
  // A registered ProgID of some other class is refused as well, since the Ids tables fit only
  // these two controls.
  if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progid.c_str()), &clsid)) ||
      (clsid != CLSID_QuibXCtrl && clsid != CLSID_DravelXCtrl)) {
    std::fprintf(stderr, "controlhost: %s is not a registered packet control\n", argv[1]);
    CoUninitialize();
    return 1;
  }
  const bool quibx = clsid == CLSID_QuibXCtrl;
  int rc = 0;
  {
    // The enclosing block ends the dialog's life before CoUninitialize, so the control is released
    // while COM is still up.
    CHostDlg dlg(quibx ? 300 : 301, quibx ? kQuibXIds : kDravelXIds);
    if (!dlg.Create(quibx ? 300 : 301, nullptr) || !dlg.m_ctl.GetControlUnknown()) {
      std::fprintf(stderr, "controlhost: the control could not be created\n");
      rc = 1;
    } else {
      DWORD mainThread = GetCurrentThreadId();
      // stdin is read on a thread of its own; the commands run on the main
      // thread, whose message loop also serves the control's incoming events.
      std::thread reader([mainThread] {
        std::string line;
        while (std::getline(std::cin, line)) {
          if (line == "quit") break;
          // The message carries only an integer, so the string crosses as a raw pointer. After a
          // successful post the message loop owns it; after a failed one it is deleted here.
          auto* copy = new std::string(line);
          if (!PostThreadMessage(mainThread, WM_COMMAND_LINE, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
        }
        // Reached by "quit" and by end of input alike, so closing the pipe also ends the host.
        PostThreadMessage(mainThread, WM_QUIT, 0, 0);
      });
      // Not joined, because the thread may still be blocked reading stdin when the loop ends.
      reader.detach();
      Say("READY");
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        // Thread messages have no window, so DispatchMessage could not deliver them. The hwnd test
        // also keeps apart a window's own message with the same number.
        if (!msg.hwnd && msg.message == WM_COMMAND_LINE) {
          std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(msg.lParam));
          dlg.Run(*line);
          continue;
        }
        // When it returns true the message has already been processed; dispatching it again would
        // handle it twice.
        if (!IsDialogMessage(dlg.m_hWnd, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
      dlg.DestroyWindow();
    }
  }
  CoUninitialize();
  return rc;
}
