// Font family enumeration: the Windows face names programs ask for by name
// (each resolves through the face map of font.cpp), then the families that
// fontconfig knows on this machine. Programs use it to choose a face that is
// "installed" before they create a font, so a test can hide a face to take
// the fall-back path.
#include <win/fontenum.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gdi_control.h"

namespace {

std::string lower(const char* s) {
  std::string r;
  for (; s && *s; ++s) r += static_cast<char>(*s >= 'A' && *s <= 'Z' ? *s + 32 : *s);
  return r;
}

// Tests hide families, as if they were not installed.
bool hidden(const std::string& lowerFace) {
  const NvGdiHooks* hooks = NvGdiHooksSlot.load(std::memory_order_acquire);
  return hooks && hooks->fontFamilyHidden(lowerFace.c_str());
}

struct Family {
  std::string name;
  BYTE charset;
};

// The mapped faces first: they are what the system's code names.
std::vector<Family> families() {
  static const char* const mapped[] = {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                       "Tahoma",        "Arial",                "Segoe UI",     "Verdana",
                                       "System",        "Helvetica",            "Courier New",  "Courier",
                                       "Lucida Console", "Consolas",            "Fixedsys",     "Terminal",
                                       "Times New Roman", "Times"};
  std::vector<Family> out;
  std::set<std::string> seen;
  for (const char* name : mapped) {
    out.push_back({name, ANSI_CHARSET});
    seen.insert(lower(name));
  }
  out.push_back({"Marlett", SYMBOL_CHARSET});
  seen.insert("marlett");

  std::vector<std::string> installed;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = (pat && os) ? FcFontList(nullptr, pat, os) : nullptr;
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcChar8* fam = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        installed.emplace_back(reinterpret_cast<const char*>(fam));
    }
    FcFontSetDestroy(fs);
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  std::sort(installed.begin(), installed.end());
  for (auto& name : installed)
    if (name.size() < LF_FACESIZE && seen.insert(lower(name.c_str())).second) out.push_back({name, ANSI_CHARSET});
  return out;
}

}  // namespace

extern "C" {

NVAPI int WINAPI EnumFontFamiliesEx(HDC, LPLOGFONT lpLogfont, FONTENUMPROC lpProc, LPARAM lParam, DWORD) {
  if (!lpProc) return 0;
  std::string want = lpLogfont ? lower(std::string(lpLogfont->lfFaceName, strnlen(lpLogfont->lfFaceName, LF_FACESIZE)).c_str()) : "";
  BYTE wantSet = lpLogfont ? lpLogfont->lfCharSet : DEFAULT_CHARSET;
  int result = 1;
  for (const Family& f : families()) {
    std::string key = lower(f.name.c_str());
    if ((!want.empty() && key != want) || hidden(key)) continue;
    if (wantSet != DEFAULT_CHARSET && wantSet != f.charset) continue;
    LOGFONT lf{};
    std::strncpy(lf.lfFaceName, f.name.c_str(), LF_FACESIZE - 1);
    lf.lfCharSet = f.charset;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    TEXTMETRIC tm{};
    tm.tmCharSet = f.charset;
    tm.tmWeight = FW_NORMAL;
    result = lpProc(&lf, &tm, TRUETYPE_FONTTYPE, lParam);
    if (result == 0) break;
  }
  return result;
}

NVAPI int WINAPI EnumFontFamilies(HDC hdc, LPCSTR lpLogfont, FONTENUMPROC lpProc, LPARAM lParam) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpLogfont) std::strncpy(lf.lfFaceName, lpLogfont, LF_FACESIZE - 1);
  return EnumFontFamiliesEx(hdc, &lf, lpProc, lParam, 0);
}

}  // extern "C"
