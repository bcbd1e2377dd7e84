// Printers. A printer DC is a raster DC at the printer's resolution (A4 at 300 dpi unless a
// DEVMODE says otherwise); each finished page goes, as one bitmap, to the job's destination:
//  - NV_PRINTER_PDF: a PDF file, one image per page at its physical size;
//  - NV_PRINTER_PNG: PNG files "<stem>-<page>.png" beside the output name;
//  - NV_PRINTER_RECORDER: nowhere; the calls are listed on the recorder set with
//    NvGdiSetPrinterRecorder (tests, <win/gditest.h>);
//  - any other device name: a printer of the system's print spooler, through `lp` (the job is
//    made as a PDF file and handed over at EndDoc). Such printers exist only when `lp` does.
// The output file is the port given to CreateDC, or DOCINFO::lpszOutput when set. Files are
// written aside and moved into place at EndDoc, so a job that fails or is aborted never leaves
// a partial file under the output name.
#pragma once
#include <win/gdi.h>

#include <memory>

class NvGdiRecorder;  // <win/gdisurface.h>

#define NV_PRINTER_PDF "PDF"
#define NV_PRINTER_PNG "PNG"
#define NV_PRINTER_RECORDER "Recorder"

#ifndef SP_ERROR
#define SP_ERROR (-1)
#endif
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)

#define DT_RASPRINTER 2
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINT_CANCELLED 63L

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

typedef struct _devicemodeA {
  char dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;  // tenths of a millimetre
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;  // dots per inch across
  short dmColor;
  short dmDuplex;
  short dmYResolution;  // dots per inch down
  short dmTTOption;
  short dmCollate;
  char dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
} DEVMODE, *LPDEVMODE, *PDEVMODE;

#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_COPIES 0x00000100L
#define DM_PRINTQUALITY 0x00000400L
#define DM_YRESOLUTION 0x00002000L
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFO, *LPDOCINFO;

extern "C" {
// Printer DCs: CreateDC(NULL or driver, device, output file, DEVMODE*). Unknown paper sizes and
// bad resolutions fail with ERROR_INVALID_PARAMETER; a spooler printer without `lp` with
// ERROR_INVALID_PRINTER_NAME.
// StartDoc returns a job number > 0; StartPage clears the page to white; EndPage hands the page
// on and EndDoc finishes the destination, both > 0 on success and SP_ERROR (with the last error)
// when the destination could not be written. AbortDoc discards the job. Deleting a DC with a
// job open aborts it.
NVAPI int WINAPI StartDoc(HDC hdc, const DOCINFO* lpdi);
NVAPI int WINAPI StartPage(HDC hdc);
NVAPI int WINAPI EndPage(HDC hdc);
NVAPI int WINAPI EndDoc(HDC hdc);
NVAPI int WINAPI AbortDoc(HDC hdc);

// The paper size in tenths of a millimetre of a DMPAPER_ value (FALSE when unknown).
NVAPI BOOL WINAPI NvGdiPaperSize(int dmPaper, int* width, int* length);
// The default printer settings: A4, portrait, 300 dpi, one copy, NV_PRINTER_PDF.
NVAPI void WINAPI NvGdiDefaultDevMode(DEVMODE* pdm);
// TRUE when the system's print spooler can be reached (`lp` is on the PATH).
NVAPI BOOL WINAPI NvGdiHaveSpooler();
}

// Where the pages of a printer DC made with NvGdiCreatePrinterDC go. Calls come from the thread
// printing, in order: StartDoc, Page for each EndPage, then EndDoc or AbortDoc.
class NVAPI NvPrintSink {
 public:
  virtual ~NvPrintSink();
  virtual bool StartDoc(const char* docName);
  // The finished page (a 32-bit top-down DIB section, valid during the call) and its resolution.
  // False fails EndPage; set the last error first.
  virtual bool Page(HBITMAP page, int dpiX, int dpiY) = 0;
  virtual bool EndDoc();
  virtual void AbortDoc();
};

// A printer DC whose pages go to sink (tests, the print preview).
NVAPI HDC NvGdiCreatePrinterDC(const DEVMODE* pdm, std::shared_ptr<NvPrintSink> sink);
