// Font families: the Windows face names that the face map resolves, then the
// families installed on the machine, one callback each with a LOGFONT whose
// lfFaceName is the family. lpLogfont (optional) filters by lfFaceName (empty:
// all) and lfCharSet (DEFAULT_CHARSET: any). The callback's answer 0 stops the
// walk; the result is the callback's last answer (1 when it was never called).
#pragma once
#include <win/gdi.h>

typedef int(CALLBACK* FONTENUMPROC)(const LOGFONT* lpelf, const TEXTMETRIC* lpntm, DWORD FontType, LPARAM lParam);
#ifndef RASTER_FONTTYPE
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#endif

extern "C" {
NVAPI int WINAPI EnumFontFamiliesEx(HDC hdc, LPLOGFONT lpLogfont, FONTENUMPROC lpProc, LPARAM lParam, DWORD dwFlags);
NVAPI int WINAPI EnumFontFamilies(HDC hdc, LPCSTR lpLogfont, FONTENUMPROC lpProc, LPARAM lParam);
}
