// Printer DCs: their capabilities, the job calls, and what reaches each destination (PDF files
// read back with pdfinfo and pdftoppm, PNG files, the spooler through a fake `lp`).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win/gdi.h>
#include <win/gdiprint.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives print jobs through the GDI calls and judges them by what they leave behind: return codes,
// the last error, recorded calls and files on disk. A job runs CreateDC, StartDoc, then StartPage,
// drawing and EndPage for each page, then EndDoc; files are looked at after DeleteDC. TempDir
// gives a test a scratch folder that goes away with the object, so listing its names also reveals
// strays. PDFs are read back by outside programs, so pdfinfo and pdftoppm must be on PATH. The
// Spooler fixture changes PATH for the whole process and puts it back after each test.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array.
    char templ[] = "/tmp/nvprint.XXXXXX";
    path = mkdtemp(templ);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list. Folders are
    // listed too, but not what they hold.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Runs a shell command and returns what it printed, with stderr folded in so that a tool's
// complaint shows up in the text. The exit status is dropped: callers judge by the output, which
// is empty if the shell cannot be started.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The page count pdfinfo reads from a PDF file (-1 when it reads none).
int pdfPages(const std::string& path) {
  std::string info = run("pdfinfo '" + path + "'");
  size_t at = info.find("Pages:");
  // The 6 steps over "Pages:" itself, and atoi skips the padding blanks before the number.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Whether two colours differ by at most a step or two per channel (a PDF renderer's rounding).
bool near(COLORREF a, COLORREF b) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(GetRValue(a), GetRValue(b)) <= 2 && d(GetGValue(a), GetGValue(b)) <= 2 && d(GetBValue(a), GetBValue(b)) <= 2;
}

// The colour of a pixel of a PNG file.
COLORREF pixelOf(const std::string& png, int x, int y) {
  HBITMAP b = NvGdiLoadBitmapFile(png.c_str(), LR_CREATEDIBSECTION);
  // CLR_INVALID equals no RGB() value, so an exact comparison fails when the file cannot be
  // loaded.
  if (!b) return CLR_INVALID;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  COLORREF c = GetPixel(dc, x, y);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  return c;
}

// One page with a red rectangle from (300, 600) to (900, 1200) device pixels, some text.
int printRedPage(HDC dc, const char* output = nullptr) {
  DOCINFO di{sizeof(DOCINFO), "Red page", output, nullptr, 0};
  if (StartDoc(dc, &di) <= 0) return SP_ERROR;
  if (StartPage(dc) <= 0) return SP_ERROR;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{300, 600, 900, 1200};
  FillRect(dc, &r, red);
  DeleteObject(red);
  TextOut(dc, 300, 300, "Carrier 132.5 kHz", 17);
  int rc = EndPage(dc);
  if (rc <= 0) {
    // Closes the job that StartDoc opened; the caller still gets EndPage's code, not AbortDoc's.
    AbortDoc(dc);
    return rc;
  }
  return EndDoc(dc);
}

// Starts from the library's defaults so that the remaining fields are valid, then sets one
// resolution for both axes.
DEVMODE devMode(short paper, short orientation, short dpi) {
  DEVMODE dm;
  NvGdiDefaultDevMode(&dm);
  dm.dmPaperSize = paper;
  dm.dmOrientation = orientation;
  dm.dmPrintQuality = dm.dmYResolution = dpi;
  return dm;
}

TEST(PrinterDC, CapabilitiesFollowPaperOrientationAndResolution) {
  // Pixels are the paper size times the resolution, rounded: A4 is 210 mm wide, and 210 / 25.4 *
  // 300 = 2480.3 gives 2480. Letter at 150 dpi is 8.5 * 150 = 1275, and its 215.9 mm are reported
  // as 216. Landscape swaps both pairs.
  struct Case {
    short paper, orientation, dpi;
    int w, h, mmW, mmH;
  } cases[] = {
      {DMPAPER_A4, DMORIENT_PORTRAIT, 300, 2480, 3508, 210, 297},
      {DMPAPER_A4, DMORIENT_LANDSCAPE, 300, 3508, 2480, 297, 210},
      {DMPAPER_LETTER, DMORIENT_PORTRAIT, 150, 1275, 1650, 216, 279},
      {DMPAPER_A5, DMORIENT_LANDSCAPE, 72, 595, 420, 210, 148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << "/" << c.orientation << "/" << c.dpi);
    DEVMODE dm = devMode(c.paper, c.orientation, c.dpi);
    HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, "/tmp/unused.pdf", &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.w);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.h);
    // The printable area equals the whole sheet, which is why the offsets below are zero.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.w);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.h);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.mmW);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.mmH);
    DeleteDC(dc);
  }
  // No DEVMODE: A4 at 300 dpi.
  HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2480);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  DeleteDC(dc);
}

TEST(PrinterDC, BadSettingsAndCallOrderAreRefused) {
  DEVMODE unknownPaper = devMode(77, DMORIENT_PORTRAIT, 300);
  DEVMODE hugeDpi = devMode(DMPAPER_A4, DMORIENT_PORTRAIT, 20000);
  for (const DEVMODE* dm : {&unknownPaper, &hugeDpi}) {
    // Cleared first, so that the error read afterwards must come from this CreateDC.
    SetLastError(0);
    EXPECT_EQ(CreateDC(nullptr, NV_PRINTER_PDF, "/tmp/x.pdf", dm), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HDC dc = CreateDC(nullptr, NV_PRINTER_RECORDER, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_LE(StartPage(dc), 0);  // no document
  EXPECT_LE(EndDoc(dc), 0);
  DOCINFO di{sizeof(DOCINFO), "x", nullptr, nullptr, 0};
  // Refused calls must leave the job as it was: the second StartDoc and the EndPage without a page
  // fail, yet the same job then takes a page and ends normally.
  EXPECT_GT(StartDoc(dc, &di), 0);
  EXPECT_LE(StartDoc(dc, &di), 0);  // one at a time
  EXPECT_LE(EndPage(dc), 0);        // no page
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The file destinations need a file name.
  dc = CreateDC(nullptr, NV_PRINTER_PDF, nullptr, nullptr);
  // CreateDC accepts a missing name, because DOCINFO may still supply one; the refusal comes here,
  // where neither has.
  EXPECT_LE(StartDoc(dc, &di), 0);
  DeleteDC(dc);
  // A screen DC is no printer.
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_LE(StartDoc(screen, &di), 0);
  DeleteDC(screen);
}

TEST(PrinterDC, RecorderListsTheJobAroundTheDrawing) {
  NvGdiRecorder rec;
  // The DC picks up the recorder when it is created, so the setting can be withdrawn straight
  // after CreateDC. The recorder itself has to outlive the drawing.
  NvGdiSetPrinterRecorder(&rec);
  HDC dc = CreateDC(nullptr, NV_PRINTER_RECORDER, nullptr, nullptr);
  NvGdiSetPrinterRecorder(nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(printRedPage(dc), 0);
  DeleteDC(dc);
  std::vector<std::string> ops;
  for (const NvGdiCall& c : rec.calls()) ops.push_back(c.op);
  // The whole list is compared, so an extra entry, say for the brush, would fail as well as a
  // missing one.
  EXPECT_EQ(ops, (std::vector<std::string>{"StartDoc", "StartPage", "FillRect", "TextOut", "EndPage", "EndDoc"}));
  EXPECT_EQ(rec.find("StartDoc").at(0).text, "Red page");
}

TEST(PrinterDC, PdfHasOneA4PageWithTheRectangleWhereDrawn) {
  TempDir tmp;
  std::string out = tmp / "red.pdf";
  HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, out.c_str(), nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(printRedPage(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(tmp.names(), std::vector<std::string>{"red.pdf"});  // nothing left aside

  std::string info = run("pdfinfo '" + out + "'");
  EXPECT_EQ(pdfPages(out), 1);
  // The page size follows from whole device pixels: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 =
  // 841.92 points.
  EXPECT_NE(info.find("595.2 x 841.92 pts (A4)"), std::string::npos) << info;
  // At 30 dpi the rectangle covers (30, 60) to (90, 120).
  run("pdftoppm -r 30 -png -singlefile '" + out + "' '" + tmp / "page" + "'");
  // With -singlefile pdftoppm adds no page number, so the name is exactly this.
  std::string png = tmp / "page.png";
  // Must come before the samples: near() ignores the top byte, so the CLR_INVALID of an unreadable
  // file would pass for white.
  ASSERT_TRUE(fs::exists(png));
  // Two samples inside, one of them close to the top left corner, and one each to the left and
  // below. A page turned upside down would put the rectangle at about y 231 to 291 and fail.
  EXPECT_PRED2(near, pixelOf(png, 60, 90), RGB(255, 0, 0));
  EXPECT_PRED2(near, pixelOf(png, 35, 65), RGB(255, 0, 0));
  EXPECT_PRED2(near, pixelOf(png, 20, 90), RGB(255, 255, 255));
  EXPECT_PRED2(near, pixelOf(png, 60, 140), RGB(255, 255, 255));
}

TEST(PrinterDC, PngWritesOneFilePerPage) {
  TempDir tmp;
  DEVMODE dm = devMode(DMPAPER_A5, DMORIENT_PORTRAIT, 100);
  HDC dc = CreateDC(nullptr, NV_PRINTER_PNG, (tmp / "job.png").c_str(), &dm);
  ASSERT_NE(dc, nullptr);
  DOCINFO di{sizeof(DOCINFO), "Two pages", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &di), 0);
  for (COLORREF c : {RGB(0, 0, 255), RGB(0, 128, 0)}) {
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH b = CreateSolidBrush(c);
    RECT r{10, 10, 50, 50};
    FillRect(dc, &r, b);
    DeleteObject(b);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(tmp.names(), (std::vector<std::string>{"job-1.png", "job-2.png"}));
  // PNG keeps the device pixels unchanged, so colours are compared exactly, without near().
  EXPECT_EQ(pixelOf(tmp / "job-1.png", 20, 20), RGB(0, 0, 255));
  EXPECT_EQ(pixelOf(tmp / "job-2.png", 20, 20), RGB(0, 128, 0));
  EXPECT_EQ(pixelOf(tmp / "job-2.png", 60, 60), RGB(255, 255, 255));  // the page was cleared
}

TEST(PrinterDC, FailedOrAbortedJobLeavesNoFile) {
  TempDir tmp;
  // Small pages: what fails here does not depend on their size.
  DEVMODE small = devMode(DMPAPER_A4, DMORIENT_PORTRAIT, 72);
  std::ofstream(tmp / "plain") << "x";
  fs::create_directory(tmp / "taken.pdf");
  // PNG pages get a number before the extension, so a job named taken.png collides with this
  // folder on its first page.
  fs::create_directory(tmp / "taken-1.png");
  struct Case {
    const char* device;
    std::string output;
  } cases[] = {
      {NV_PRINTER_PDF, tmp / "plain/out.pdf"},    // the folder is a file
      {NV_PRINTER_PDF, tmp / "missing/out.pdf"},  // no such folder
      {NV_PRINTER_PDF, tmp / "taken.pdf"},        // a folder holds the name
      {NV_PRINTER_PNG, tmp / "plain/out.png"},
      {NV_PRINTER_PNG, tmp / "taken.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    HDC dc = CreateDC(nullptr, c.device, c.output.c_str(), &small);
    // A bad output path does not stop CreateDC; the failure has to surface from the job calls.
    ASSERT_NE(dc, nullptr);
    SetLastError(0);
    EXPECT_LE(printRedPage(dc), 0);
    EXPECT_NE(GetLastError(), 0u);
    DeleteDC(dc);
    // "taken-1.png" sorts before "taken.pdf" because '-' comes before '.' in ASCII.
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"plain", "taken-1.png", "taken.pdf"}));
    EXPECT_TRUE(fs::is_empty(tmp / "taken.pdf"));
  }

  // Of several pages, one that cannot take its name takes the others with it.
  {
    // Stands in the way of the second page only. Both pages are accepted and the clash shows at
    // EndDoc, after which roll-1.png must not exist either.
    fs::create_directory(tmp / "roll-2.png");
    HDC dc = CreateDC(nullptr, NV_PRINTER_PNG, (tmp / "roll.png").c_str(), &small);
    DOCINFO di{sizeof(DOCINFO), "roll", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int page = 0; page < 2; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_LE(EndDoc(dc), 0);
    DeleteDC(dc);
    // Removes the test's own obstacle; fs::remove throws if the folder is not empty, so nothing
    // can have been written into it.
    fs::remove(tmp / "roll-2.png");
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"plain", "taken-1.png", "taken.pdf"}));
  }

  // Aborted after a page, or dropped with the DC in the middle of a job: nothing either.
  for (bool abort : {true, false}) {
    HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, (tmp / "gone.pdf").c_str(), &small);
    DOCINFO di{sizeof(DOCINFO), "gone", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
    }
    DeleteDC(dc);
    EXPECT_EQ(tmp.names(), (std::vector<std::string>{"plain", "taken-1.png", "taken.pdf"}));
  }
}

// A fake `lp` first on PATH: it keeps its arguments and a copy of the file it was given, and
// fails when asked to print to "jammed".
class Spooler : public testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    // The temporary stream closes at the end of this statement, before the script is run. The
    // arguments begin with -d and the printer, so $2 is the printer name, and the loop leaves the
    // last argument, the file, in $last. The final test sets the exit status: non-zero for
    // "jammed".
    std::ofstream(bin_ / "lp") << "#!/bin/sh\n"
                                  "echo \"$@\" > '" << (log_ / "args") << "'\n"
                                  "for a; do last=$a; done\n"
                                  "cp \"$last\" '" << (log_ / "job.pdf") << "'\n"
                                  "[ \"$2\" != jammed ]\n";
    fs::permissions(bin_ / "lp", fs::perms::owner_all);
    // The rest of PATH stays behind the fake, since the script needs cp and the tests need
    // pdfinfo.
    setenv("PATH", (bin_.path.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  // Two folders, so that log_ can serve as a PATH without any lp in it.
  TempDir bin_, log_;
  std::string oldPath_;
};

TEST_F(Spooler, JobGoesToLpAsPdfWithPrinterCopiesAndTitle) {
  ASSERT_TRUE(NvGdiHaveSpooler());
  DEVMODE dm;
  NvGdiDefaultDevMode(&dm);
  dm.dmCopies = 2;
  HDC dc = CreateDC(nullptr, "office", nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(printRedPage(dc), 0);
  DeleteDC(dc);
  std::string args = slurp(log_ / "args");
  // rfind from position 0 tests for a prefix. echo joins arguments with blanks, so the title shows
  // without quotes.
  EXPECT_EQ(args.rfind("-d office -n 2 -t Red page -- ", 0), 0u) << args;
  // Copies are left to lp: two were asked for, yet the PDF holds a single page.
  EXPECT_EQ(pdfPages(log_ / "job.pdf"), 1);
  // The file handed over is gone once lp has it.
  std::string handed = args.substr(args.rfind(' ') + 1);
  // Drops the newline echo added; with it the path could never exist and the check below would
  // pass whatever happened.
  handed.pop_back();
  EXPECT_FALSE(fs::exists(handed)) << handed;
}

TEST_F(Spooler, RefusedJobFailsEndDoc) {
  HDC dc = CreateDC(nullptr, "jammed", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFO di{sizeof(DOCINFO), "x", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // The pages succeed because lp is given the job only at the end; its non-zero exit becomes
  // EndDoc's failure.
  EXPECT_LE(EndDoc(dc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  DeleteDC(dc);
}

TEST_F(Spooler, NoLpNoPrinters) {
  // log_ is still empty here, so no lp can be found. An answer remembered from an earlier PATH
  // would fail the next check.
  setenv("PATH", log_.path.c_str(), 1);
  EXPECT_FALSE(NvGdiHaveSpooler());
  EXPECT_EQ(CreateDC(nullptr, "office", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  // The file destinations do not need it.
  HDC dc = CreateDC(nullptr, NV_PRINTER_PDF, "/tmp/x.pdf", nullptr);
  EXPECT_NE(dc, nullptr);
  DeleteDC(dc);
}

}  // namespace
