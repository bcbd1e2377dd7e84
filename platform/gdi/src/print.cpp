// Printer DCs: a page bitmap at the printer's resolution, a job around it, and the destinations
// its pages go to (PDF through cairo, PNG files, the spooler through `lp`, a sink of the caller).
#include <cairo-pdf.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi_control.h"
#include "gdi_internal.h"

// Turns drawing on a DC into printed pages. A creation call lays out the sheet from a DEVMODE,
// allocates one white bitmap and hangs a PrintJob on the DC; the drawing calls then paint that
// bitmap. StartDoc picks a sink unless the caller supplied one, EndPage hands the bitmap to it,
// and EndDoc or AbortDoc settles the output. The inDoc and inPage flags of the job enforce that
// order, and withJob takes the DC lock around these calls. The file sinks write under temporary
// names, so nothing appears at the destination before EndDoc.
extern char** environ;

namespace nv::gdi {

namespace {

// Shared by the printer DCs of the process. StartDoc increments before it returns, so the first
// job id is 1.
std::atomic<int> g_jobIds{0};

// Compares without regard to ASCII case; other bytes must match exactly. A null argument equals
// nothing, not even another null. The loop stops at the end of the shorter text, so the last line
// rejects a mere prefix.
bool sameText(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == 0 && *b == 0;
}

DWORD errorOf(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
  }
}

// Examples: "out.pdf" gives ".", "/out.pdf" gives "/", and "a/b.pdf" gives "a". The root needs its
// own case because cutting at slash 0 would leave an empty directory.
std::string dirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string nameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file made beside its destination under a hidden name and renamed over it only when
// complete, so a reader never sees half a job and a failed one leaves nothing.
class AsideFile {
 public:
  AsideFile() = default;
  AsideFile(const AsideFile&) = delete;
  AsideFile& operator=(const AsideFile&) = delete;
  ~AsideFile() { Discard(); }

  // dir: where to make it; suffix: kept at the end of the name (image writers go by extension).
  bool Open(const std::string& dir, const std::string& stem, const std::string& suffix) {
    // For stem "print" and suffix ".pdf" in /tmp this is "/tmp/.print.XXXXXX.pdf". mkstemps needs
    // the suffix length to find the X's, and it writes the chosen name back into the buffer, hence
    // the mutable copy.
    std::string templ = dir + "/." + stem + ".XXXXXX" + suffix;
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
      SetLastError(errorOf(errno));
      return false;
    }
    // Set before anything else can fail, so that Discard can unlink the file from here on.
    path_ = buf.data();
    // mkstemps makes the file private; the finished output is an ordinary file.
    fchmod(fd, 0644);
    file_ = fdopen(fd, "wb");
    // Without a stream nobody owns the descriptor, so it is closed by hand. The error is set after
    // Discard, whose own calls must not decide it.
    if (!file_) {
      ::close(fd);
      Discard();
      SetLastError(ERROR_OUTOFMEMORY);
      return false;
    }
    return true;
  }
  FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  // Closes the stream (its last writes can fail here).
  bool Close() {
    // A second call succeeds and does nothing, which lets MoveTo follow an explicit Close. The
    // path is kept, so the file still belongs to this object.
    if (!file_) return true;
    // fflush passes the stdio buffer to the system and fsync pushes it to the disk, so a full disk
    // is reported before the rename and not after it.
    bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    int e = errno;
    // fclose stands on the left of && so that it runs even when flushing failed; otherwise the
    // stream would leak.
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok) SetLastError(errorOf(e ? e : errno));
    return ok;
  }
  bool MoveTo(const std::string& dest) {
    if (!Close()) return false;
    // rename replaces an existing destination in one step, but only within one file system, which
    // is why callers open the file in the destination's directory. On failure path_ stays set and
    // Discard still removes the file.
    if (std::rename(path_.c_str(), dest.c_str()) != 0) {
      SetLastError(errorOf(errno));
      return false;
    }
    // An empty path gives up ownership: the destructor must not unlink the finished output.
    path_.clear();
    return true;
  }
  void Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  FILE* file_ = nullptr;
  std::string path_;
};

// A PDF document of image pages written to a stream; every page is the page bitmap at its
// physical size.
class PdfWriter {
 public:
  ~PdfWriter() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  bool Open(FILE* f, double widthPt, double heightPt) {
    file_ = f;
    // Cairo keeps this pointer for its write callback, so the writer must stay at one address
    // while the surface lives. The stream must also stay open that long, as cairo may write when
    // the surface is finished or destroyed.
    surface_ = cairo_pdf_surface_create_for_stream(&PdfWriter::Write, this, widthPt, heightPt);
    // Cairo returns an error object instead of null when creation fails, so both results can be
    // used unchecked until Check reads their status.
    cr_ = cairo_create(surface_);
    return Check();
  }
  bool Page(HBITMAP page, int dpiX, int dpiY) {
    BitmapPtr b = get<BitmapObj>(page);
    if (!b || !cr_) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // The page's pixels are 0x00RRGGBB words, cairo's RGB24 layout, so it reads them in place.
    cairo_surface_t* img = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(b->s.row0), CAIRO_FORMAT_RGB24, b->s.w, b->s.h,
        static_cast<int>(b->s.stride * 4));
    cairo_save(cr_);
    // The PDF surface measures in points, 72 to the inch. At 300 dpi the factor is 0.24, so a page
    // 2480 pixels wide covers 595.2 points.
    cairo_scale(cr_, 72.0 / dpiX, 72.0 / dpiY);
    cairo_set_source_surface(cr_, img, 0, 0);
    // Nearest sampling keeps the pixels sharp where a viewer or cairo would otherwise blend
    // neighbours.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    // Drops the scale and the image source, so the next page starts from plain points and the
    // scales do not multiply.
    cairo_restore(cr_);
    cairo_show_page(cr_);
    cairo_surface_destroy(img);
    return Check();
  }
  bool Finish() {
    if (!surface_) return false;
    // The context goes before the surface is finished. With cr_ null, Check reads the surface
    // alone and a later Page is refused.
    cairo_destroy(cr_);
    cr_ = nullptr;
    // Finishing writes the rest of the document through Write, so a write error may show up only
    // in the Check that follows.
    cairo_surface_finish(surface_);
    return Check();
  }

 private:
  static cairo_status_t Write(void* self, const unsigned char* data, unsigned int length) {
    auto* w = static_cast<PdfWriter*>(self);
    if (std::fwrite(data, 1, length, w->file_) != length) {
      // Saved at once because cairo reports just a general write error, and errno may have changed
      // by the time Check turns it into a Windows code. EIO stands in when fwrite left no errno.
      w->errno_ = errno ? errno : EIO;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  bool Check() {
    // Cairo errors stick to their object, so one look after a series of calls catches a failure in
    // any of them.
    if (cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && (!cr_ || cairo_status(cr_) == CAIRO_STATUS_SUCCESS))
      return true;
    SetLastError(errno_ ? errorOf(errno_) : ERROR_WRITE_FAULT);
    return false;
  }
  FILE* file_ = nullptr;
  int errno_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// The built-in destinations.
class PdfSink : public NvPrintSink {
 public:
  // toSpooler: the document goes to `lp -d printer` at EndDoc instead of to a file.
  PdfSink(std::string output, double widthPt, double heightPt, std::string printer = {}, int copies = 1)
      : output_(std::move(output)), widthPt_(widthPt), heightPt_(heightPt), printer_(std::move(printer)),
        copies_(copies) {}
  bool StartDoc(const char* docName) override {
    title_ = docName ? docName : "";
    return true;
  }
  bool Page(HBITMAP page, int dpiX, int dpiY) override {
    return Ensure() && writer_->Page(page, dpiX, dpiY);
  }
  bool EndDoc() override {
    // Ensure also runs here, so a document without pages still goes through file creation and its
    // errors.
    if (!Ensure() || !writer_->Finish()) return Fail();
    // The writer must go before the file is closed or moved, since its surface refers to the open
    // stream.
    writer_.reset();
    if (printer_.empty()) return file_.MoveTo(output_) || Fail();
    if (!file_.Close()) return Fail();
    bool ok = Spool();
    // Spool has waited for lp to exit, so the temporary file can be removed whether or not the job
    // was accepted.
    file_.Discard();
    return ok;
  }
  void AbortDoc() override { Fail(); }

 private:
  // The file is made at the first page, so that an unwritable destination fails the page.
  bool Ensure() {
    if (writer_) return true;
    // After a failure the sink stays failed. Otherwise a later page would quietly start a fresh
    // file that lacks the earlier pages.
    if (failed_) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    std::string dir = printer_.empty() ? dirOf(output_) : tempDir();
    std::string stem = printer_.empty() ? nameOf(output_) : std::string("print");
    if (!file_.Open(dir, stem, ".pdf")) return Fail();
    writer_ = std::make_unique<PdfWriter>();
    if (!writer_->Open(file_.file(), widthPt_, heightPt_)) return Fail();
    return true;
  }
  // The common way out on errors. The caller's error code is saved around the clean-up, and the
  // writer is destroyed before the stream it writes to is closed. It returns false so that callers
  // can return it directly.
  bool Fail() {
    DWORD e = GetLastError();
    failed_ = true;
    writer_.reset();
    file_.Discard();
    SetLastError(e);
    return false;
  }
  static std::string tempDir() {
    const char* t = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return t && *t ? t : "/tmp";
  }
  bool Spool() {
    std::string n = std::to_string(copies_ < 1 ? 1 : copies_);
    // The arguments reach lp as separate strings with no shell between, so spaces and quotes in
    // the title or printer name need no escaping. "--" ends the options, so the path cannot be
    // read as one.
    std::vector<std::string> args = {"lp", "-d", printer_, "-n", n, "-t", title_.empty() ? "document" : title_, "--",
                                     file_.path()};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change until the process has been
    // spawned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) != 0) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return false;
    }
    int status = 0;
    // A signal can interrupt the wait; retrying collects the child's status and leaves no zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }

  std::string output_;
  double widthPt_, heightPt_;
  std::string printer_;
  int copies_;
  std::string title_;
  AsideFile file_;
  std::unique_ptr<PdfWriter> writer_;
  bool failed_ = false;
};

class PngSink : public NvPrintSink {
 public:
  explicit PngSink(std::string output) {
    std::string name = nameOf(output);
    // The extension is cut because PageName adds a number and its own: "out.PNG" becomes "out",
    // and the pages "out-1.png", "out-2.png". A file named just ".png" is kept whole, since
    // cutting it would leave no name.
    if (name.size() > 4 && sameText(name.c_str() + name.size() - 4, ".PNG")) output.resize(output.size() - 4);
    stem_ = std::move(output);
  }
  bool Page(HBITMAP page, int, int) override {
    auto f = std::make_unique<AsideFile>();
    if (!f->Open(dirOf(stem_), nameOf(stem_), ".png")) return false;
    // The bitmap is saved by path, so the stream is closed first. On failure f goes out of scope
    // and its destructor removes the partial file.
    if (!f->Close() || !NvGdiSaveBitmapFile(page, f->path().c_str())) {
      if (GetLastError() == 0) SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    // Pages wait under their temporary names until EndDoc; dropping the vector's entries deletes
    // them, which is all AbortDoc has to do.
    pages_.push_back(std::move(f));
    return true;
  }
  bool EndDoc() override {
    for (size_t i = 0; i < pages_.size(); ++i) {
      if (!pages_[i]->MoveTo(PageName(i))) {
        // A job is all its pages or none: the pages already in place go again.
        DWORD e = GetLastError();
        for (size_t j = 0; j < i; ++j) ::unlink(PageName(j).c_str());
        pages_.clear();
        SetLastError(e);
        return false;
      }
    }
    pages_.clear();
    return true;
  }
  void AbortDoc() override { pages_.clear(); }

 private:
  std::string PageName(size_t i) const { return stem_ + "-" + std::to_string(i + 1) + ".png"; }
  std::string stem_;
  std::vector<std::unique_ptr<AsideFile>> pages_;
};

class DropSink : public NvPrintSink {
 public:
  // Accepts the page and keeps nothing; a document on the recorder device needs a sink that
  // succeeds but produces no output.
  bool Page(HBITMAP, int, int) override { return true; }
};

}  // namespace

struct PrintJob {
  std::string device;
  std::string port;
  DEVMODE dm{};
  int dpiX = 300, dpiY = 300;
  int w = 0, h = 0;  // pixels
  HBITMAP page = nullptr;
  std::shared_ptr<NvPrintSink> sink;  // given, or made by StartDoc for the built-in destinations
  // Keeps StartDoc from replacing the caller's sink with a built-in one.
  bool customSink = false;
  bool inDoc = false;
  bool inPage = false;
  bool pageWhite = true;  // made white with the DC and no page printed on it yet
  ~PrintJob() {
    // A job destroyed in mid-document is aborted, so the sink can drop its unfinished output.
    if (inDoc && sink) sink->AbortDoc();
    if (page) DeleteObject(page);
  }
};

int printerCaps(const PrintJob& job, int index) {
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASPRINTER;
    // Pixels to whole millimetres, rounded to nearest: w * 25.4 / dpi scaled by ten, plus half the
    // divisor. 2480 pixels at 300 dpi give 631420 / 3000 = 210.
    case HORZSIZE: return (job.w * 254 + job.dpiX * 5) / (job.dpiX * 10);
    case VERTSIZE: return (job.h * 254 + job.dpiY * 5) / (job.dpiY * 10);
    // Files have no unprintable margin: the printable area is the whole sheet.
    case HORZRES:
    case PHYSICALWIDTH: return job.w;
    case VERTRES:
    case PHYSICALHEIGHT: return job.h;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    case LOGPIXELSX: return job.dpiX;
    case LOGPIXELSY: return job.dpiY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    // The axes are crossed on purpose of geometry: a higher resolution makes a pixel smaller along
    // that axis. At 600 by 300 dpi the pair is 300 and 600, a pixel half as wide as tall.
    case ASPECTX: return job.dpiY;
    case ASPECTY: return job.dpiX;
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

namespace {

// The page size and resolution a DEVMODE asks for, checked.
bool layout(const DEVMODE& dm, PrintJob& job) {
  int width = 0, length = 0;
  // A4 is the base when the DEVMODE names no paper; an unknown paper id fails instead of falling
  // back to it.
  NvGdiPaperSize(DMPAPER_A4, &width, &length);
  if ((dm.dmFields & DM_PAPERSIZE) && !NvGdiPaperSize(dm.dmPaperSize, &width, &length)) return false;
  if (dm.dmFields & DM_PAPERWIDTH) width = dm.dmPaperWidth;
  if (dm.dmFields & DM_PAPERLENGTH) length = dm.dmPaperLength;
  // Comes after the explicit sizes, so landscape turns a custom width and length as well.
  if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, length);
  // One quality value sets both axes, and the Y resolution may then override its own. Values that
  // are not positive leave the job's 300 dpi.
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0) job.dpiX = job.dpiY = dm.dmPrintQuality;
  if ((dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0) job.dpiY = dm.dmYResolution;
  // Up to 1200 dpi and a metre of paper: beyond that a page bitmap is no longer reasonable.
  if (width < 100 || length < 100 || width > 10000 || length > 10000 || job.dpiX < 36 || job.dpiY < 36 ||
      job.dpiX > 1200 || job.dpiY > 1200)
    return false;
  // Sizes are tenths of a millimetre, 254 to the inch; doubling both sides lets 254 serve as the
  // rounding half. A4 at 300 dpi: (2100 * 600 + 254) / 508 = 2480, and the length gives 3508.
  job.w = static_cast<int>((static_cast<long long>(width) * job.dpiX * 2 + 254) / 508);
  job.h = static_cast<int>((static_cast<long long>(length) * job.dpiY * 2 + 254) / 508);
  return true;
}

HDC makePrinterDC(const DEVMODE* pdm, std::shared_ptr<PrintJob> job) {
  NvGdiDefaultDevMode(&job->dm);
  if (pdm) {
    job->dm = *pdm;
    // The name came from the caller's structure and may fill the whole array, so its end is
    // forced.
    job->dm.dmDeviceName[CCHDEVICENAME - 1] = 0;
  }
  if (!layout(job->dm, *job)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint32_t* bits = nullptr;
  job->page = NvGdiCreateDib32(job->w, job->h, &bits);
  if (!job->page) {
    SetLastError(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  // Fills w * h words in one go, relying on rows without padding. This is what makes the initial
  // pageWhite true.
  std::memset(bits, 0xFF, static_cast<size_t>(job->w) * static_cast<size_t>(job->h) * 4);
  HDC hdc = NvGdiCreateSurfaceDC(job->page);
  // The job still owns the bitmap here, and its destructor deletes it when the last reference
  // goes.
  if (!hdc) return nullptr;
  DCPtr dc = get<DCObj>(hdc);
  std::lock_guard<std::recursive_mutex> g(dc->m);
  // From here the DC shares ownership of the job, and withJob accepts the handle.
  dc->printer = std::move(job);
  return hdc;
}

// Runs f on the printer job of hdc with the DC locked, recording the call as op.
template <class F>
int withJob(HDC hdc, const char* op, const std::string& text, F f) {
  DrawScope s(hdc, false);
  if (!s.ok() || !s.dc()->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  // Recorded before f runs, so a call that f then refuses is on record too.
  s.record(op, {}, text);
  return f(*s.dc()->printer, *s.dc());
}

}  // namespace

HDC createPrinterDC(LPCSTR device, LPCSTR port, const DEVMODE* pdm) {
  auto job = std::make_shared<PrintJob>();
  // The device argument wins, then the name in the DEVMODE, then the PDF printer.
  job->device = device && *device ? device : (pdm && pdm->dmDeviceName[0] ? pdm->dmDeviceName : NV_PRINTER_PDF);
  job->port = port ? port : "";
  bool builtIn = sameText(job->device.c_str(), NV_PRINTER_PDF) || sameText(job->device.c_str(), NV_PRINTER_PNG) ||
                 sameText(job->device.c_str(), NV_PRINTER_RECORDER);
  // A name that is not built in is taken for a spooler queue, so creation fails early when there
  // is no lp to send it to.
  if (!builtIn && !NvGdiHaveSpooler()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  HDC hdc = makePrinterDC(pdm, job);
  if (hdc && sameText(job->device.c_str(), NV_PRINTER_RECORDER)) {
    const NvGdiHooks* hooks = NvGdiHooksSlot.load(std::memory_order_acquire);
    control::AttachRecorder(hdc, hooks ? hooks->printerRecorder() : nullptr);
  }
  return hdc;
}

}  // namespace nv::gdi

using namespace nv::gdi;

NvPrintSink::~NvPrintSink() = default;
// These defaults let a sink that needs no set-up or clean-up implement Page alone.
bool NvPrintSink::StartDoc(const char*) { return true; }
bool NvPrintSink::EndDoc() { return true; }
void NvPrintSink::AbortDoc() {}

HDC NvGdiCreatePrinterDC(const DEVMODE* pdm, std::shared_ptr<NvPrintSink> sink) {
  if (!sink) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto job = std::make_shared<PrintJob>();
  job->sink = std::move(sink);
  job->customSink = true;
  job->device = pdm && pdm->dmDeviceName[0] ? pdm->dmDeviceName : NV_PRINTER_PDF;
  return makePrinterDC(pdm, std::move(job));
}

extern "C" {

// Gives portrait sizes in tenths of a millimetre. Either output may be null, and an unknown id
// leaves both untouched.
BOOL WINAPI NvGdiPaperSize(int dmPaper, int* width, int* length) {
  static const struct {
    int id, w, l;
  } kPapers[] = {{DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_A3, 2970, 4200},
                 {DMPAPER_A4, 2100, 2970},     {DMPAPER_A5, 1480, 2100}};
  for (const auto& p : kPapers) {
    if (p.id != dmPaper) continue;
    if (width) *width = p.w;
    if (length) *length = p.l;
    return TRUE;
  }
  return FALSE;
}

void WINAPI NvGdiDefaultDevMode(DEVMODE* pdm) {
  if (!pdm) return;
  *pdm = DEVMODE{};
  std::snprintf(pdm->dmDeviceName, sizeof pdm->dmDeviceName, "%s", NV_PRINTER_PDF);
  pdm->dmSize = sizeof(DEVMODE);
  // layout and StartDoc read a field only when its flag is set here, so a field added to the
  // defaults needs its flag too.
  pdm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
  pdm->dmOrientation = DMORIENT_PORTRAIT;
  pdm->dmPaperSize = DMPAPER_A4;
  pdm->dmCopies = 1;
  pdm->dmPrintQuality = 300;
  pdm->dmYResolution = 300;
}

BOOL WINAPI NvGdiHaveSpooler() {
  const char* path = getenv("PATH");
  if (!path) return FALSE;
  for (const char* p = path;; ++p) {
    const char* end = std::strchr(p, ':');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    std::string candidate;
    // An empty PATH entry means the current directory. For "/bin::/opt" the candidates are
    // "/bin/lp", "./lp" and "/opt/lp".
    candidate.append(n ? p : ".", n ? n : 1);
    candidate.append("/lp");
    if (access(candidate.c_str(), X_OK) == 0) return TRUE;
    if (!end) return FALSE;
    // Stops on the colon; the loop's ++p then steps to the next entry.
    p = end;
  }
}

int WINAPI StartDoc(HDC hdc, const DOCINFO* lpdi) {
  std::string name = lpdi && lpdi->lpszDocName ? lpdi->lpszDocName : "";
  return withJob(hdc, "StartDoc", name, [&](PrintJob& job, DCObj&) -> int {
    if (job.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // An output named in the DOCINFO wins over the port given when the DC was made.
    std::string output = lpdi && lpdi->lpszOutput && *lpdi->lpszOutput ? lpdi->lpszOutput : job.port;
    // A built-in sink is made anew for each document, so a failure in one does not carry over to
    // the next on the same DC.
    if (!job.customSink) {
      double wpt = job.w * 72.0 / job.dpiX, hpt = job.h * 72.0 / job.dpiY;
      if (sameText(job.device.c_str(), NV_PRINTER_RECORDER)) {
        job.sink = std::make_shared<DropSink>();
      } else if (sameText(job.device.c_str(), NV_PRINTER_PDF) || sameText(job.device.c_str(), NV_PRINTER_PNG)) {
        if (output.empty()) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return SP_ERROR;
        }
        if (sameText(job.device.c_str(), NV_PRINTER_PNG))
          job.sink = std::make_shared<PngSink>(output);
        else
          job.sink = std::make_shared<PdfSink>(output, wpt, hpt);
      } else {
        int copies = (job.dm.dmFields & DM_COPIES) ? job.dm.dmCopies : 1;
        // The empty output together with a printer name is what puts PdfSink into spooler mode.
        job.sink = std::make_shared<PdfSink>(std::string(), wpt, hpt, job.device, copies);
      }
    }
    // If the sink refuses, inDoc stays false and the caller may try StartDoc again.
    if (!job.sink->StartDoc(name.c_str())) return SP_ERROR;
    job.inDoc = true;
    job.inPage = false;
    return ++g_jobIds;
  });
}

int WINAPI StartPage(HDC hdc) {
  return withJob(hdc, "StartPage", std::string(), [](PrintJob& job, DCObj& dc) -> int {
    if (!job.inDoc || job.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // An A4 page at 300 dpi is 35 MB: the one made white with the DC is not cleared again.
    if (!job.pageWhite) {
      BitmapObj* b = dc.target();
      for (int y = 0; y < b->s.h; ++y) fillPixels(b->s.row(y), b->s.w, 0x00FFFFFFu);
    }
    // Never set back, so later pages are cleared, including the first page of a second document on
    // this DC.
    job.pageWhite = false;
    job.inPage = true;
    return 1;
  });
}

int WINAPI EndPage(HDC hdc) {
  return withJob(hdc, "EndPage", std::string(), [](PrintJob& job, DCObj&) -> int {
    if (!job.inDoc || !job.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // Cleared before the sink runs, so a page that fails is not sent again by EndDoc. The document
    // stays open and still needs EndDoc or AbortDoc.
    job.inPage = false;
    return job.sink->Page(job.page, job.dpiX, job.dpiY) ? 1 : SP_ERROR;
  });
}

int WINAPI EndDoc(HDC hdc) {
  return withJob(hdc, "EndDoc", std::string(), [](PrintJob& job, DCObj&) -> int {
    if (!job.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // The document is over whatever the sink answers, so the job's destructor will not abort it a
    // second time.
    job.inDoc = false;
    // A page left open is printed, as the spooler does.
    bool ok = true;
    if (job.inPage) ok = job.sink->Page(job.page, job.dpiX, job.dpiY);
    job.inPage = false;
    if (!ok) {
      // The page's error is what the caller should see, so it is kept across the sink's clean-up.
      DWORD e = GetLastError();
      job.sink->AbortDoc();
      SetLastError(e);
      return SP_ERROR;
    }
    // AbortDoc is not called when this fails, so a sink has to clean up inside its own EndDoc, as
    // the built-in ones do.
    return job.sink->EndDoc() ? 1 : SP_ERROR;
  });
}

int WINAPI AbortDoc(HDC hdc) {
  return withJob(hdc, "AbortDoc", std::string(), [](PrintJob& job, DCObj&) -> int {
    if (!job.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // An open page is dropped without reaching the sink, and the DC can start a new document
    // afterwards.
    job.inDoc = job.inPage = false;
    job.sink->AbortDoc();
    return 1;
  });
}

}  // extern "C"
