// Beep and PlaySound. Nothing is played on a device: each request goes to the
// process's sound sink (NvSetSoundSink), where MessageBeep reports too, and is
// resolved the way the original resolves it (aliases from the registry,
// files, resources, the default sound) to give the caller the answer it would
// get. With no sink installed the platform is silent.
#include <sys/stat.h>

#include <string>

#include <win/kernel.h>
#include <win/registry.h>

#include "shell_internal.h"

namespace nv::shell {

namespace {

bool IsFile(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file a sound alias names, when it is set and the file is there.
std::string AliasFile(const std::string& alias) {
  if (alias.empty() || alias.size() > 200 || alias.find('\\') != std::string::npos) return {};
  std::string key = "AppEvents\\Schemes\\Apps\\.Default\\" + alias + "\\.Current";
  HKEY h;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  char buf[MAX_PATH * 2];
  DWORD type = 0, size = sizeof buf - 1;
  std::string file;
  if (RegQueryValueEx(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    buf[size < sizeof buf ? size : sizeof buf - 1] = '\0';
    char expanded[MAX_PATH * 2];
    DWORD n = type == REG_EXPAND_SZ ? ExpandEnvironmentStrings(buf, expanded, sizeof expanded) : 0;
    file = nv::MapPath(n && n <= sizeof expanded ? expanded : buf);
  }
  RegCloseKey(h);
  return IsFile(file) ? file : std::string();
}

const char* AliasOfId(DWORD id) {
  switch (id) {
    case SND_ALIAS_SYSTEMASTERISK: return "SystemAsterisk";
    case SND_ALIAS_SYSTEMQUESTION: return "SystemQuestion";
    case SND_ALIAS_SYSTEMHAND: return "SystemHand";
    case SND_ALIAS_SYSTEMEXIT: return "SystemExit";
    case SND_ALIAS_SYSTEMSTART: return "SystemStart";
    case SND_ALIAS_SYSTEMWELCOME: return "SystemWelcome";
    case SND_ALIAS_SYSTEMEXCLAMATION: return "SystemExclamation";
    case SND_ALIAS_SYSTEMDEFAULT: return ".Default";
    default: return nullptr;
  }
}

void Report(UINT kind, UINT type, DWORD frequency, DWORD duration, const char* name) {
  NvSoundEvent e{};
  e.kind = kind;
  e.type = type;
  e.frequency = frequency;
  e.duration = duration;
  e.name = name;
  NvPlaySoundEvent(&e);
}

}  // namespace

}  // namespace nv::shell

using namespace nv::shell;

extern "C" {

BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration) {
  if (dwFreq < 37 || dwFreq > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Report(NV_SOUND_BEEP, 0, dwFreq, dwDuration, nullptr);
  return TRUE;
}

BOOL WINAPI PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
  // A stop request (NULL or SND_PURGE) reaches the sink with no name.
  if (!pszSound || (fdwSound & SND_PURGE)) {
    Report(NV_SOUND_PLAYSOUND, fdwSound, 0, 0, nullptr);
    return TRUE;
  }
  const bool aliasId = (fdwSound & SND_ALIAS_ID) == SND_ALIAS_ID;
  const bool resource = (fdwSound & SND_RESOURCE) == SND_RESOURCE;
  // The name as the sink sees it: numbers of aliases and resources as text.
  std::string name;
  if (aliasId) {
    const char* a = AliasOfId(static_cast<DWORD>(reinterpret_cast<uintptr_t>(pszSound)));
    name = a ? a : "#" + std::to_string(reinterpret_cast<uintptr_t>(pszSound));
  } else if (resource && IS_INTRESOURCE(pszSound)) {
    name = "#" + std::to_string(reinterpret_cast<uintptr_t>(pszSound));
  } else if (!(fdwSound & SND_MEMORY)) {
    name = pszSound;
  }

  bool found;
  if (aliasId) {
    found = !AliasFile(name).empty();
  } else if (resource) {
    found = FindResource(hmod, pszSound, "WAVE") != nullptr;
  } else if (fdwSound & SND_MEMORY) {
    // A sound image in memory; its length is not known here, so it is not read.
    found = true;
  } else if (fdwSound & SND_FILENAME) {
    found = IsFile(nv::MapPath(pszSound));
  } else if (fdwSound & SND_ALIAS) {
    found = !AliasFile(name).empty();
  } else {
    // Neither: an alias when one is set under that name, else a file.
    found = !AliasFile(name).empty() || IsFile(nv::MapPath(pszSound));
  }
  // Every request reaches the sink as it was made. What cannot be found
  // plays the default sound, unless the caller said not to: then nothing
  // plays and the answer is FALSE.
  Report(NV_SOUND_PLAYSOUND, fdwSound, 0, 0, (fdwSound & SND_MEMORY) && !resource ? nullptr : name.c_str());
  return found || !(fdwSound & SND_NODEFAULT) ? TRUE : FALSE;
}

}  // extern "C"
