#include "logger/LgrFile.h"

#include <win/kernel.h>

#include <mfc/archive.h>
#include <mfc/exceptions.h>
#include <mfc/file.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/ViewSchemes.h"

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

[[noreturn]] void ThrowDamaged() { AfxThrowArchiveException(CArchiveException::endOfFile); }

std::string FromCString(const CString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

CString ToCString(const std::string& s) { return CString(s.data(), static_cast<int>(s.size())); }

// Reads count pool entries (text, id); each takes at least five bytes.
void ReadPoolEntries(CArchive& ar, size_t totalSize, std::vector<std::pair<DWORD, std::string>>& out,
                     unsigned long long* declared = nullptr) {
  const unsigned long long count = ar.ReadCount();
  if (declared) *declared = count;
  if (count > totalSize / 5) ThrowDamaged();
  out.reserve(out.size() + static_cast<size_t>(count));
  for (unsigned long long i = 0; i < count; ++i) {
    CString text;
    DWORD id;
    ar >> text >> id;
    out.emplace_back(id, FromCString(text));
  }
}

// Suspends purging of the pool for the life of a save, whatever way it ends.
struct PurgeSuspension {
  PurgeSuspension() { CStringPool::Instance().SetPurgeSuspended(true); }
  ~PurgeSuspension() {
    CStringPool::Instance().SetPurgeSuspended(false);
    CStringPool::Instance().Purge();
  }
};

// One appended block's body: the new pool entries, then the record.
void ReadAppendedBlock(const BYTE* data, size_t size, LgrImage& image) {
  CMemFile mem(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&mem, CArchive::load);
  ReadPoolEntries(ar, size, image.pool);
  image.events.emplace_back();
  CLogEvent::ReadRecordDetached(ar, LGR_VERSION, image.events.back(), size);
  BYTE extra;
  if (ar.Read(&extra, 1) != 0) ThrowDamaged();  // a block holds exactly its record
}

// A set of pool ids for the load's hot loops: a bitmap while the ids are small (as
// the pool hands them out), a hash set otherwise.
class IdSet {
 public:
  explicit IdSet(const std::vector<DWORD>& ids) {
    DWORD highest = 0;
    for (DWORD id : ids) highest = std::max(highest, id);
    if (highest < (DWORD{1} << 24)) {
      m_bits.assign(static_cast<size_t>(highest) + 1, false);
      for (DWORD id : ids) m_bits[id] = true;
    } else {
      m_big = true;
      m_set.insert(ids.begin(), ids.end());
    }
  }
  bool Has(DWORD id) const { return m_big ? m_set.count(id) != 0 : id < m_bits.size() && m_bits[id]; }

 private:
  bool m_big = false;
  std::vector<bool> m_bits;
  std::unordered_set<DWORD> m_set;
};

template <typename F>
void ForEachHandle(CLogEvent& e, F&& f) {
  f(e.m_text);
  f(e.m_fileName);
  f(e.m_details);
  f(e.m_comment);
}

// Ids still held outside the store (an event being built on the intake thread, a
// handle of the view) keep their texts while a file is loaded: every file id that
// names one of them, with another text or none, moves to an id that neither the
// pool nor the file uses. The image's pool entries and detached event ids are
// rewritten in place. Called under the pool lock, before the image's entries
// enter the pool.
void MoveHeldIds(LgrImage& image, CStringPool& pool) {
  const std::vector<DWORD> held = pool.GetIds();
  if (held.empty()) return;

  // A held id that the file gives the very text it holds keeps its meaning when
  // shared; every other held id is in the way of the file.
  std::unordered_map<DWORD, const std::string*> fileText;
  for (const auto& [id, text] : image.pool) fileText[id] = &text;
  std::vector<DWORD> inTheWay;
  std::string current;
  for (DWORD id : held) {
    auto t = fileText.find(id);
    current.clear();
    if (t == fileText.end() || !pool.AppendText(id, current) || current != *t->second) inTheWay.push_back(id);
  }
  if (inTheWay.empty()) return;
  const IdSet blocked(inTheWay);

  DWORD highest = 0;
  for (DWORD id : held) highest = std::max(highest, id);
  std::unordered_map<DWORD, DWORD> moved;
  auto note = [&](DWORD id) {
    highest = std::max(highest, id);
    if (id != 0 && blocked.Has(id)) moved.emplace(id, 0);
  };
  for (const auto& entry : image.pool) note(entry.first);
  for (CLogEvent& e : image.events) ForEachHandle(e, [&](CPooledString& h) { note(h.GetId()); });
  if (moved.empty()) return;

  // Fresh ids above everything in use; when the file already reaches the top of the
  // id space, the gaps below are searched instead.
  std::unordered_set<DWORD> used;
  if (highest > 0xFFFFFFFFu - moved.size()) {
    used.insert(held.begin(), held.end());
    for (const auto& entry : image.pool) used.insert(entry.first);
    for (CLogEvent& e : image.events) ForEachHandle(e, [&](CPooledString& h) { used.insert(h.GetId()); });
  }
  DWORD next = highest;
  for (auto& kv : moved) {
    if (used.empty()) {
      kv.second = ++next;
    } else {
      do ++next; while (next == 0 || used.count(next));
      kv.second = next;
    }
  }

  for (auto& entry : image.pool) {
    auto m = moved.find(entry.first);
    if (m != moved.end()) entry.first = m->second;
  }
  for (CLogEvent& e : image.events) {
    ForEachHandle(e, [&](CPooledString& h) {
      const DWORD id = h.GetId();
      if (!blocked.Has(id)) return;
      auto m = moved.find(id);
      if (m != moved.end()) h.AttachDetached(m->second);
    });
  }
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// "1 event", "3 events".
std::string Counted(unsigned long long n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Why a file could not be opened, created or written, in a sentence.
std::string FileProblem(const CFileException& e) {
  switch (e.m_cause) {
    case CFileException::fileNotFound: return "The file is not there.";
    case CFileException::badPath: return "Its folder is not there.";
    case CFileException::accessDenied: return "Access to it was denied.";
    case CFileException::sharingViolation:
    case CFileException::lockViolation: return "Another program holds it.";
    case CFileException::diskFull: return "The disk is full.";
    case CFileException::tooManyOpenFiles: return "Too many files are open.";
    default: return Printed("The system reported error %ld.", static_cast<long>(e.m_lOsError));
  }
}

// What a file that the current reader refused says of itself, against what
// could be read of it.
std::string CurrentReaderProblem(const LgrImage::Progress& p, size_t events, size_t texts, size_t savedEvents,
                                 size_t size, int version) {
  switch (p.part) {
    case LgrImage::Progress::kHeader:
      return "It is cut short or damaged before its first event.";
    case LgrImage::Progress::kEvents:
      if (events == 0 && p.declaredEvents > size / CLogEvent::MinRecordSize(version))
        return "It says it holds " + Counted(p.declaredEvents, "event") + ", more than its " + Counted(size, "byte") +
               " can hold.";
      return "It says it holds " + Counted(p.declaredEvents, "event") + "; " + std::to_string(events) +
             " could be read, then it is cut short or damaged.";
    case LgrImage::Progress::kTexts:
      if (texts == 0 && p.declaredTexts > size / 5)
        return "Its " + Counted(events, "event") + " could be read; it says it holds " +
               Counted(p.declaredTexts, "text") + ", more than its " + Counted(size, "byte") + " can hold.";
      return "Its " + Counted(events, "event") + " could be read, and " + std::to_string(texts) + " of the " +
             Counted(p.declaredTexts, "text") + " they use; then it is cut short or damaged.";
    case LgrImage::Progress::kAppended:
      return "Its " + Counted(savedEvents, "saved event") + " and " +
             Counted(events - savedEvents, "event") + " appended while logging to it could be read; the next "
             "appended event is damaged.";
  }
  return "It is damaged.";
}

}  // namespace

// ---- LgrImage ----

LgrImage& LgrImage::operator=(LgrImage&& other) noexcept {
  if (this != &other) {
    Reset();
    version = other.version;
    seqRule = std::move(other.seqRule);
    lvlRule = std::move(other.lvlRule);
    txtRule = std::move(other.txtRule);
    events = std::move(other.events);
    other.events.clear();
    v1Texts = std::move(other.v1Texts);
    pool = std::move(other.pool);
    savedEvents = other.savedEvents;
    tornTail = other.tornTail;
    unreadTail = other.unreadTail;
    progress = other.progress;
  }
  return *this;
}

void LgrImage::Reset() {
  for (CLogEvent& e : events) e.DropDetachedIds();
  events.clear();
  v1Texts.clear();
  pool.clear();
  seqRule.clear();
  lvlRule.clear();
  txtRule.clear();
  version = LGR_VERSION;
  savedEvents = 0;
  tornTail = false;
  unreadTail = false;
  progress = Progress{};
}

// ---- readers ----

void CLgrFile::ReadCurrent(CArchive& ar, size_t totalSize, LgrImage& image) {
  image.Reset();
  BYTE version;
  ar >> version;
  // Versions below 3 have another layout; versions after 5 are unknown to this reader.
  if (version < 3 || version > LGR_VERSION) AfxThrowArchiveException(CArchiveException::badSchema);
  image.version = version;
  CString seq, lvl, txt;
  ar >> seq >> lvl >> txt;
  image.seqRule = FromCString(seq);
  image.lvlRule = FromCString(lvl);
  image.txtRule = FromCString(txt);

  image.progress.part = LgrImage::Progress::kEvents;
  const unsigned long long n = ar.ReadCount();
  image.progress.declaredEvents = n;
  if (n > totalSize / CLogEvent::MinRecordSize(version)) ThrowDamaged();
  for (unsigned long long i = 0; i < n; ++i) {
    image.events.emplace_back();
    CLogEvent::ReadRecordDetached(ar, version, image.events.back(), totalSize);
    ++image.progress.eventsRead;
  }
  image.savedEvents = image.events.size();
  image.progress.part = LgrImage::Progress::kTexts;
  ReadPoolEntries(ar, totalSize, image.pool, &image.progress.declaredTexts);
  image.progress.part = LgrImage::Progress::kAppended;

  // Events appended by Log To File, one block each, up to the end or to a block that
  // was cut short.
  std::vector<BYTE> block;
  for (;;) {
    BYTE length[4];
    const UINT got = ar.Read(length, 4);
    if (got == 0) break;
    if (got < 4) {
      image.tornTail = true;
      break;
    }
    const size_t size = static_cast<size_t>(length[0]) | (static_cast<size_t>(length[1]) << 8) |
                        (static_cast<size_t>(length[2]) << 16) | (static_cast<size_t>(length[3]) << 24);
    if (size > totalSize) {
      // No block of ours is longer than the file that holds it.
      image.unreadTail = true;
      break;
    }
    block.resize(size);
    if (size != 0 && ar.Read(block.data(), static_cast<UINT>(size)) < size) {
      image.tornTail = true;
      break;
    }
    const size_t events = image.events.size(), texts = image.pool.size();
    try {
      ReadAppendedBlock(block.data(), size, image);
    } catch (CException* e) {
      // Not a block of ours: the saved part and the blocks before it stand.
      e->Delete();
      if (image.events.size() > events) {
        image.events.back().DropDetachedIds();
        image.events.Erase(events, image.events.size() - events);
      }
      image.pool.resize(texts);
      image.unreadTail = true;
      break;
    }
    ++image.progress.eventsRead;
  }
}

void CLgrFile::ReadOld(CArchive& ar, size_t totalSize, bool strict, LgrImage& image) {
  image.Reset();
  image.version = 1;
  // Two byte arrays and a text array, all ignored.
  for (int i = 0; i < 2; ++i) {
    const unsigned long long bytes = ar.ReadCount();
    if (bytes > totalSize) ThrowDamaged();
    std::vector<BYTE> skip(static_cast<size_t>(bytes));
    if (bytes) ar.EnsureRead(skip.data(), static_cast<UINT>(bytes));
  }
  const unsigned long long texts = ar.ReadCount();
  if (texts > totalSize) ThrowDamaged();
  for (unsigned long long i = 0; i < texts; ++i) {
    CString ignored;
    ar >> ignored;
  }
  DWORD ignored1, ignored2;
  ar >> ignored1 >> ignored2;

  bool damagedTail = false;
  size_t records = 0;
  for (;;) {
    // The record's first word is read by hand, so that the clean end of the file is
    // told apart from a record cut short.
    BYTE first[2];
    const UINT got = ar.Read(first, 2);
    if (got == 0) break;
    if (got < 2) {
      damagedTail = true;
      break;
    }
    CLogEvent e;
    std::string text, file;
    try {
      WORD level;
      ar >> level;
      e.m_level = LOBYTE(level);
      CString t, f;
      ar >> t >> f;
      text = FromCString(t);
      file = FromCString(f);
      ar >> e.m_line >> e.m_time;
    } catch (CException* ex) {
      ex->Delete();
      damagedTail = true;
      break;
    }
    ++records;
    // Events of level 0 or above 10 are read but not kept.
    if (e.m_level == 0 || e.m_level > 10) continue;
    image.events.push_back(std::move(e));
    image.v1Texts.emplace_back(std::move(text), std::move(file));
  }
  // A damaged tail ends the log; but when not one record could be read, or the file
  // looked like a current one, it is damage, not a tail.
  if (damagedTail && records == 0) ThrowDamaged();
  if (damagedTail && strict) ThrowDamaged();
  image.tornTail = damagedTail;
  image.savedEvents = image.events.size();
}

namespace {

// "the 3 events before it were read": what a note says was read before the
// part of a file it left out.
std::string ReadBefore(const LgrImage& image) {
  const size_t n = image.events.size();
  return "the " + Counted(n, "event") + " before it " + (n == 1 ? "was" : "were") + " read";
}

}  // namespace

bool CLgrFile::Parse(const BYTE* data, size_t size, LgrImage& image, LgrReadReport* report) {
  if (report) *report = LgrReadReport{};
  if (data == nullptr || size == 0 || size > 0xFFFFFFFFu) {
    if (report) report->problem = size == 0 ? "The file is empty." : "It is larger than 4 GiB, more than a log can be.";
    return false;
  }
  try {
    CMemFile mem(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&mem, CArchive::load);
    ReadCurrent(ar, size, image);
    // Nothing read but an end that is no block: no current file, most likely an
    // old one whose first byte looks like a version. The old reader decides.
    if (image.unreadTail && image.events.empty()) ThrowDamaged();
    if (report && image.tornTail)
      report->note = "The last event appended to it while logging was cut short; " + ReadBefore(image) + ".";
    if (report && image.unreadTail)
      report->note = "Its end does not read as events appended while logging to it (it is damaged, or was "
                     "appended by another program) and was left out; " + ReadBefore(image) + ".";
    return true;
  } catch (CException* e) {
    e->Delete();
  }
  // A file whose first byte is a current version but that the current reader refused
  // is most likely a damaged current file: the old reader takes it only when it reads
  // cleanly to its end.
  const bool strict = data[0] >= 3 && data[0] <= LGR_VERSION;
  std::string currentProblem;
  if (strict && report)
    currentProblem = CurrentReaderProblem(image.progress, image.progress.eventsRead, image.pool.size(),
                                          image.savedEvents, size, data[0]);
  try {
    CMemFile mem(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&mem, CArchive::load);
    ReadOld(ar, size, strict, image);
    if (report && image.tornTail) report->note = "It ends inside an event; " + ReadBefore(image) + ".";
    return true;
  } catch (CException* e) {
    e->Delete();
  }
  image.Reset();
  if (report)
    report->problem = strict ? currentProblem : std::string("It is not a log file that this Logger reads.");
  return false;
}

// ---- writer ----

DWORD CLgrFile::Write(CArchive& ar, CEventStore& store, const CCriterion& viewFilter, long saveCount) {
  std::string seq, lvl, txt;
  viewFilter.GetRules(seq, lvl, txt);
  ar << LGR_VERSION << ToCString(seq) << ToCString(lvl) << ToCString(txt);

  PurgeSuspension suspension;
  size_t n;
  {
    Guard guard(store.EventLock());
    n = store.Events().size();
  }
  // Never more than the store holds: the count must match the records that follow.
  if (saveCount > 0 && static_cast<size_t>(saveCount) < n) n = static_cast<size_t>(saveCount);
  ar.WriteCount(n);
  for (size_t i = 0; i < n; ++i) {
    Guard guard(store.EventLock());
    // Only the user-interface thread (which runs the save) removes events.
    store.Events()[i].Serialize(ar, LGR_VERSION);
  }
  CStringPool::Instance().Serialize(ar);
  return static_cast<DWORD>(n);
}

void CLgrFile::WriteAppendedEvent(CArchive& ar, const CLogEvent& event, std::unordered_set<DWORD>& written) {
  LgrEventFields f;
  LgrRecordTexts keep;
  event.PrepareRecord(f, keep, true);

  std::vector<std::pair<DWORD, const std::string*>> fresh;
  auto need = [&](DWORD id, const std::string& text) {
    if (id == 0 || text.empty() || written.count(id)) return;
    for (auto& p : fresh)
      if (p.first == id) return;
    fresh.emplace_back(id, &text);
  };
  need(f.textId, keep.textValue);
  need(f.fileId, keep.fileValue);
  need(f.commentId, keep.commentValue);
  need(f.detailsId, keep.detailsValue);

  CMemFile body(1024);
  {
    CArchive bar(&body, CArchive::store);
    bar.WriteCount(fresh.size());
    for (auto& [id, text] : fresh) bar << ToCString(*text) << id;
    CLogEvent::WriteRecord(bar, f);
    bar.Close();
  }
  const ULONGLONG size = body.GetLength();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  body.SeekToBegin();
  if (size) body.Read(bytes.data(), static_cast<UINT>(size));
  ar << static_cast<DWORD>(size);
  if (size) ar.Write(bytes.data(), static_cast<UINT>(size));
  for (auto& p : fresh) written.insert(p.first);
}

// ---- Log To File ----

CLogToFile::CLogToFile() = default;

CLogToFile::~CLogToFile() { Close(); }

bool CLogToFile::Open(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  CloseLocked();
  auto file = std::make_unique<CFile>();
  if (!file->Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary)) return false;
  try {
    file->SeekToEnd();
    m_archive = new CArchive(file.get(), CArchive::store, 4096);
  } catch (CException* e) {
    e->Delete();
    file->Abort();
    return false;
  }
  m_file = file.release();
  m_path = path;
  m_writtenIds.clear();
  return true;
}

void CLogToFile::CloseLocked() {
  if (m_archive) {
    try {
      m_archive->Close();
    } catch (CException* e) {
      e->Delete();
      m_archive->Abort();
    }
    delete m_archive;
    m_archive = nullptr;
  }
  if (m_file) {
    try {
      m_file->Close();
    } catch (CException* e) {
      e->Delete();
      m_file->Abort();
    }
    delete m_file;
    m_file = nullptr;
  }
  m_writtenIds.clear();
}

void CLogToFile::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  CloseLocked();
}

bool CLogToFile::IsOn() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_archive != nullptr;
}

bool CLogToFile::TakeFailure(std::string* path) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_failedPath) return false;
  if (path) *path = *m_failedPath;
  m_failedPath.reset();
  return true;
}

void CLogToFile::WriteEvent(const CLogEvent& event) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_archive) return;
  try {
    CLgrFile::WriteAppendedEvent(*m_archive, event, m_writtenIds);
    // Each event reaches the file at once, so that a Logger that is killed loses
    // none of the events it accepted.
    m_archive->Flush();
  } catch (CException* e) {
    e->Delete();
    // A block may be half written; nothing more may follow it.
    m_failedPath = m_path;
    m_archive->Abort();
    delete m_archive;
    m_archive = nullptr;
    if (m_file) {
      m_file->Abort();
      delete m_file;
      m_file = nullptr;
    }
    m_writtenIds.clear();
  }
}

// ---- the document's work ----

void CLogDocumentCore::DeleteContents() {
  m_logToFile.Close();
  m_store.ClearStore();
}

bool CLogDocumentCore::Load(const std::string& path, LgrReadReport* report) {
  if (report) *report = LgrReadReport{};
  std::vector<BYTE> data;
  CFile file;
  CFileException fe;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &fe)) {
    if (report) report->problem = FileProblem(fe);
    return false;
  }
  try {
    const ULONGLONG length = file.GetLength();
    if (length == 0 || length > 0xFFFFFFFFu) {
      file.Close();
      if (report)
        report->problem = length == 0 ? "The file is empty." : "It is larger than 4 GiB, more than a log can be.";
      return false;
    }
    data.resize(static_cast<size_t>(length));
    UINT got = file.Read(data.data(), static_cast<UINT>(length));
    data.resize(got);
    file.Close();
  } catch (CFileException* e) {
    if (report) report->problem = FileProblem(*e);
    e->Delete();
    file.Abort();
    return false;
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    if (report) report->problem = "Reading it failed.";
    return false;
  }
  return LoadFromMemory(data.data(), data.size(), report);
}

bool CLogDocumentCore::LoadFromMemory(const BYTE* data, size_t size, LgrReadReport* report) {
  LgrImage image;
  // The file's events are built in the memory the store keeps from earlier logs
  // (never in its events: the open log stays as it is until the file proves sound).
  {
    Guard events(m_store.EventLock());
    image.events.TakeSpare(m_store.Events());
  }
  if (!CLgrFile::Parse(data, size, image, report)) {
    image.Reset();
    Guard events(m_store.EventLock());
    m_store.Events().TakeSpare(image.events);
    return false;
  }
  Commit(std::move(image));
  return true;
}

void CLogDocumentCore::Commit(LgrImage&& image) {
  DeleteContents();
  CStringPool& pool = CStringPool::Instance();
  CViewScheme& scheme = m_schemes.m_current;
  {
    Guard events(m_store.EventLock());
    Guard poolLock(pool.Lock());
    {
      // Rows added by the intake since the store was cleared would name events that
      // are about to go; the view rebuilds its rows from the new store.
      Guard shown(m_store.ShownLock());
      m_store.Shown().clear();
    }
    if (image.version >= 3) {
      MoveHeldIds(image, pool);
      pool.AddEntries(image.pool);
    }
    DWORD sequence = 1;
    for (size_t i = 0; i < image.events.size(); ++i) {
      CLogEvent& e = image.events[i];
      if (image.version < 3) {
        // Version-1 events carry their texts, and no sequence: they are numbered as
        // they are read.
        e.m_text.Assign(image.v1Texts[i].first);
        e.m_fileName.Assign(image.v1Texts[i].second);
        e.m_sequence = sequence++;
      } else {
        e.BindDetachedIds();
      }
      if (e.m_level >= 1 && e.m_level <= CEventStore::kLevels) m_store.m_levelPresent[e.m_level - 1] = true;
    }
    auto& store = m_store.Events();
    store.clear();
    store.swap(image.events);  // the image is left with no events to drop
    store.TakeSpare(image.events);
    m_store.m_nextSequence = store.empty() ? 1 : store.back().m_sequence + 1;
  }
  if (image.version >= 3) {
    scheme.m_viewFilter.SetRules(image.seqRule.c_str(), image.lvlRule.c_str(), image.txtRule.c_str());
    m_schemes.TraceFlagsFromViewFilter();
  } else {
    m_schemes.ViewFilterLevelsFromTraceFlags();
  }
}

long CLogDocumentCore::Save(const std::string& path, long saveCount, std::string* why) {
  // The file is written under a temporary name beside the target and moved over it
  // only when complete: a failed save keeps the previous file.
  const std::string temp = path + ".nvtmp";
  DWORD written = 0;
  {
    CFile file;
    CFileException fe;
    if (!file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary,
                   &fe)) {
      if (why) *why = FileProblem(fe);
      return -1;
    }
    try {
      CArchive ar(&file, CArchive::store);
      written = CLgrFile::Write(ar, m_store, m_schemes.m_current.m_viewFilter, saveCount);
      ar.Close();
      file.Close();
    } catch (CException* e) {
      if (why) {
        auto* fileError = dynamic_cast<CFileException*>(e);
        *why = fileError ? FileProblem(*fileError) : std::string("Writing it failed.");
      }
      e->Delete();
      file.Abort();
      DeleteFile(temp.c_str());
      return -1;
    }
  }
  if (!MoveFileEx(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    if (why) *why = Printed("The file there could not be replaced (error %lu).", static_cast<unsigned long>(GetLastError()));
    DeleteFile(temp.c_str());
    return -1;
  }
  return static_cast<long>(written);
}

bool CLogDocumentCore::LogToFileOn(const std::string& path) {
  if (Save(path) < 0) return false;
  return m_logToFile.Open(path);
}
