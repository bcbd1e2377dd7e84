// Environment, names, debug output and version information.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel_internal.h"

// Answers the Win32 calls for environment variables, computer and user names, debug output and
// version numbers from the POSIX environment, the password database and fixed values. Reading,
// setting and expanding variables share one process-wide mutex, and lookups copy the value out
// before the lock is dropped. Calls that fill a caller's buffer check its size first, and their
// rules for counting the terminator differ from call to call.
extern char** environ;

namespace {

// Allocated once and never destroyed, so code that runs during process exit can still lock it.
std::mutex& EnvMu() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Exact name first; then, since the original's names ignore case, the first
// variable whose name matches without ASCII case.
bool LookupEnv(const char* name, std::string* value) {
  if (const char* v = getenv(name)) {
    *value = v;
    return true;
  }
  size_t len = strlen(name);
  for (char** e = environ; e && *e; ++e) {
    // The '=' check demands a full-length match: "path" finds "PATH=" but not "PATHEXT=". It is
    // reached only after len characters matched, so the index stays inside the string.
    if (strncasecmp(*e, name, len) == 0 && (*e)[len] == '=') {
      *value = *e + len + 1;
      return true;
    }
  }
  return false;
}

// Copies the text and replaces each %NAME% that is set. Values are inserted as they are and not
// expanded again.
std::string Expand(const char* src) {
  std::string out;
  const char* p = src;
  while (*p) {
    if (*p == '%') {
      const char* end = strchr(p + 1, '%');
      // A lone '%' or an empty "%%" is no name, so its characters are copied one at a time below.
      if (end && end > p + 1) {
        std::string name(p + 1, end);
        std::string value;
        if (LookupEnv(name.c_str(), &value)) {
          out += value;
          p = end + 1;
          continue;
        }
        // Unknown names stay as written.
        out.append(p, end);
        // Resumes at the closing '%', which may open the next name: in "%none%HOME%" with none
        // unset, "%none" is copied and "%HOME%" is then expanded.
        p = end;
        continue;
      }
    }
    out += *p++;
  }
  return out;
}

}  // namespace

using namespace nv;

extern "C" DWORD WINAPI GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  {
    // Held through the copy into value, since a concurrent SetEnvironmentVariable may change or
    // free the string that getenv points to.
    std::lock_guard<std::mutex> lock(EnvMu());
    if (!LookupEnv(lpName, &value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
  }
  // Lets a caller that gets 0 for an empty value tell it from a missing variable.
  SetLastError(ERROR_SUCCESS);
  return detail::CopyOut(value, lpBuffer, nSize);
}

extern "C" BOOL WINAPI SetEnvironmentVariable(LPCSTR lpName, LPCSTR lpValue) {
  if (!lpName || !*lpName || strchr(lpName, '=')) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(EnvMu());
  // A null value removes the variable, which also succeeds when it was not set; an empty string
  // keeps it with an empty value. Names are matched exactly here, unlike in LookupEnv.
  int rc = lpValue ? setenv(lpName, lpValue, 1) : unsetenv(lpName);
  if (rc != 0) return detail::FailErrno();
  return TRUE;
}

// A buffer that is too small is left untouched, and the returned count tells the size needed; an
// empty result counts as 1.
extern "C" DWORD WINAPI ExpandEnvironmentStrings(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out;
  {
    std::lock_guard<std::mutex> lock(EnvMu());
    out = Expand(lpSrc);
  }
  // The count always includes the terminator here, as on the original.
  if (lpDst && out.size() + 1 <= nSize) memcpy(lpDst, out.c_str(), out.size() + 1);
  return static_cast<DWORD>(out.size() + 1);
}

extern "C" BOOL WINAPI GetComputerName(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) return detail::Fail(ERROR_INVALID_PARAMETER);
  // NORVALE_COMPUTERNAME lets two processes of one machine act as two
  // computers (mailslot tests, several sessions on one host).
  char host[256] = {};
  const char* forced = getenv("NORVALE_COMPUTERNAME");
  if (forced && *forced)
    snprintf(host, sizeof host, "%s", forced);
  else if (gethostname(host, sizeof host - 1) != 0)
    strcpy(host, "LOCALHOST");
  std::string name = host;
  // Keeps the part before the first dot, so "box7.lan" ends up as "BOX7". Without a dot, find
  // gives npos and the whole name stays.
  name = name.substr(0, name.find('.'));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // The count differs by outcome: for "BOX7" a short buffer reports 5, with the terminator, and
  // success reports 4, without it.
  if (!lpBuffer || *nSize < name.size() + 1) {
    *nSize = static_cast<DWORD>(name.size() + 1);
    return detail::Fail(ERROR_BUFFER_OVERFLOW);
  }
  memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *nSize = static_cast<DWORD>(name.size());
  return TRUE;
}

extern "C" BOOL WINAPI GetUserName(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string name;
  std::vector<char> buf(16384);
  passwd pw;
  passwd* out = nullptr;
  // A user without an entry gives a return of 0 with out still null, hence the extra checks. The
  // fallbacks are USER and then the numeric id. pw_name points into buf, so it is copied while buf
  // lives.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_name) {
    name = out->pw_name;
  } else if (const char* u = getenv("USER")) {
    name = u;
  } else {
    name = std::to_string(geteuid());
  }
  // The count includes the terminator, on success as on failure.
  if (!lpBuffer || *pcbBuffer < name.size() + 1) {
    *pcbBuffer = static_cast<DWORD>(name.size() + 1);
    return detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *pcbBuffer = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

extern "C" void WINAPI OutputDebugString(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  // Read once, at the first call with a string; later changes to the variable have no effect.
  static const bool enabled = getenv("NORVALE_DEBUG") != nullptr;
  if (enabled) fputs(lpOutputString, stderr);
}

extern "C" BOOL WINAPI IsDebuggerPresent() { return FALSE; }

extern "C" void WINAPI DebugBreak() { raise(SIGTRAP); }

extern "C" LCID WINAPI GetUserDefaultLCID() { return 0x0409; }

extern "C" LCID WINAPI GetSystemDefaultLCID() { return 0x0409; }

extern "C" BOOL WINAPI GetVersionEx(LPOSVERSIONINFO info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEX)))
    return detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  DWORD size = info->dwOSVersionInfoSize;
  // Clears all but the leading size field. The size was checked against the two known structures,
  // so this stays within the one the caller declared.
  memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  // The NT line, at the version the system was written for.
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

// Packs the version GetVersionEx reports: major in the low byte, minor in the next, build in the
// high word, giving 0x1DB10106.
extern "C" DWORD WINAPI GetVersion() { return 6 | (1 << 8) | (7601u << 16); }
