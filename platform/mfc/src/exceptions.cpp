// Exceptions of the MFC-style classes.
#include <mfc/exceptions.h>

#include "resources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Gives the exception classes their messages, maps system error codes to file causes, and throws
// and frees the exception objects. The AfxThrow functions throw pointers, nearly all to heap
// objects, so whoever catches one must end its life through Delete. A per-thread chain of
// CAfxExceptionLink objects does this for CATCH blocks: a link frees the exception it holds when
// it goes out of scope, and Delete clears the pointer from the chain first so that nothing is
// freed twice. ReportError asks the virtual GetErrorMessage for a text and hands it to a
// replaceable handler.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Innermost link of this thread's chain. Being per thread, it needs no lock, and a link must be
// created and destroyed on the same thread.
thread_local CAfxExceptionLink* t_pLinkTop = nullptr;

// An exception deleted by hand inside a CATCH block must not be deleted again
// when the block ends.
void ReleaseFromLinks(CException* e) {
  // Walks the whole chain instead of stopping at the first match, because nested blocks may hold
  // the same exception.
  for (CAfxExceptionLink* p = t_pLinkTop; p != nullptr; p = p->m_pLinkPrev)
    if (p->m_pException == e) p->m_pException = nullptr;
}

// Writes to the trace output and shows nothing to the user, so a program wanting a message box has
// to install its own handler. The type flags are ignored and the answer is OK whatever buttons
// were asked for.
int DefaultReportError(LPCSTR lpszText, UINT) {
  AfxTrace("%s\n", lpszText);
  return 1;  // IDOK
}

// Shared by all threads, unlike the link chain. It is never null, so ReportError calls it without
// a check.
AFX_REPORT_ERROR_HANDLER g_pfnReportError = DefaultReportError;

// Copies as much as fits and ends it with a zero. With nMaxError 5, "Disk full" becomes "Disk"; a
// cut text still returns TRUE. A null or zero-sized buffer returns FALSE and is not touched.
BOOL CopyMessage(const CString& text, LPSTR lpszError, UINT nMaxError) {
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), nMaxError - 1);
  std::memcpy(lpszError, text.GetString(), n);
  lpszError[n] = '\0';
  return TRUE;
}

// Gives the messages something to say when the exception carries no file name: "Access to an
// unnamed file was denied."
CString NameOrUnnamed(const CString& name, LPCSTR what) {
  CString s;
  if (name.IsEmpty())
    s.Format("an unnamed %s", what);
  else
    s = name;
  return s;
}

}  // namespace

// Links form a stack through m_pLinkPrev, so they must be destroyed in the reverse order of their
// creation, as local objects are.
CAfxExceptionLink::CAfxExceptionLink() : m_pLinkPrev(t_pLinkTop) { t_pLinkTop = this; }

CAfxExceptionLink::~CAfxExceptionLink() {
  // The link leaves the chain before anything is deleted, so the walk in Delete sees only the
  // outer links.
  t_pLinkTop = m_pLinkPrev;
  if (m_pException != nullptr) {
    CException* e = m_pException;
    // This link is already off the chain and Delete can no longer clear it, so its pointer is
    // cleared by hand. Outer links holding the same exception are cleared by Delete.
    m_pException = nullptr;
    e->Delete();
  }
}

// Makes the file-local walk available to other code. It only clears the pointers and does not free
// the exception.
void AfxReleaseExceptionLink(CException* e) { ReleaseFromLinks(e); }

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() = default;

// Use this instead of plain delete: it also works for exceptions that were not allocated on the
// heap, for which m_bAutoDelete is 0 and only the links are cleared.
void CException::Delete() {
  // Has to come first, as the object may be gone after the next line.
  ReleaseFromLinks(this);
  if (m_bAutoDelete > 0) delete this;
}

// The base class has no text of its own: it leaves an empty string and returns FALSE, which sends
// ReportError on to its fallbacks.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError != nullptr && nMaxError > 0) *lpszError = '\0';
  return FALSE;
}

// The exception's own text comes first, then the string resource nMessageID, then a fixed
// sentence. The resource is therefore used only when GetErrorMessage returns FALSE. Texts over 511
// characters are cut to fit the buffer. The result is whatever the handler returns.
int CException::ReportError(UINT nType, UINT nMessageID) {
  char text[512];
  CString message;
  if (GetErrorMessage(text, sizeof text))
    message = text;
  else if (nMessageID == 0 || !nv::mfc::LoadStringResource(nMessageID, message))
    message = "No error message is available.";
  return g_pfnReportError(message, nType);
}

// Null brings back the default handler. The former handler is returned so that a caller can put it
// back afterwards.
AFX_REPORT_ERROR_HANDLER AfxSetReportErrorHandler(AFX_REPORT_ERROR_HANDLER pfn) {
  AFX_REPORT_ERROR_HANDLER old = g_pfnReportError;
  g_pfnReportError = pfn != nullptr ? pfn : DefaultReportError;
  return old;
}

CSimpleException::CSimpleException(BOOL bAutoDelete, LPCSTR lpszMessage)
    : CException(bAutoDelete), m_strMessage(lpszMessage) {}

// Returns FALSE only for a missing buffer; an empty message still counts as success.
BOOL CSimpleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  return CopyMessage(m_strMessage, lpszError, nMaxError);
}

CMemoryException::CMemoryException(BOOL bAutoDelete) : CSimpleException(bAutoDelete, "Out of memory.") {}
CNotSupportedException::CNotSupportedException(BOOL bAutoDelete)
    : CSimpleException(bAutoDelete, "An unsupported operation was attempted.") {}
CInvalidArgException::CInvalidArgException(BOOL bAutoDelete)
    : CSimpleException(bAutoDelete, "An invalid argument was encountered.") {}
CResourceException::CResourceException(BOOL bAutoDelete)
    : CSimpleException(bAutoDelete, "A required resource was unavailable.") {}
CUserException::CUserException(BOOL bAutoDelete) : CSimpleException(bAutoDelete, "Unknown error.") {}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

// The sentence is built from the cause each time it is asked for, so only the cause and the file
// name are stored. A cause outside the list gets the general sentence.
BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  CString name = NameOrUnnamed(m_strFileName, "file");
  CString text;
  switch (m_cause) {
    case none: text = "No error occurred."; break;
    case readOnly: text.Format("An attempt was made to write to %s while reading it.", name.GetString()); break;
    case endOfFile: text.Format("An attempt was made to read past the end of %s.", name.GetString()); break;
    case writeOnly: text.Format("An attempt was made to read from %s while writing it.", name.GetString()); break;
    case badIndex: text.Format("%s has a bad format.", name.GetString()); break;
    case badClass: text.Format("%s contains an unexpected object.", name.GetString()); break;
    case badSchema: text.Format("%s contains an object of an unsupported version.", name.GetString()); break;
    case bufferFull: text.Format("The buffer for %s is full.", name.GetString()); break;
    default: text.Format("An unexpected error occurred while accessing %s.", name.GetString()); break;
  }
  return CopyMessage(text, lpszError, nMaxError);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  CString name = NameOrUnnamed(m_strFileName, "file");
  // Points into name, so name must stay alive and unchanged until the formatting is done.
  LPCSTR n = name.GetString();
  CString text;
  switch (m_cause) {
    case none: text = "No error occurred."; break;
    case fileNotFound: text.Format("%s was not found.", n); break;
    case badPath: text.Format("%s contains an invalid path.", n); break;
    case tooManyOpenFiles: text.Format("%s could not be opened because there are too many open files.", n); break;
    case accessDenied: text.Format("Access to %s was denied.", n); break;
    case invalidFile: text.Format("An invalid file handle was associated with %s.", n); break;
    case removeCurrentDir: text.Format("%s could not be removed because it is the current directory.", n); break;
    case directoryFull: text.Format("%s could not be created because the directory is full.", n); break;
    case badSeek: text.Format("Seek failed on %s.", n); break;
    case hardIO: text.Format("A hardware I/O error was reported while accessing %s.", n); break;
    case sharingViolation: text.Format("A sharing violation occurred while accessing %s.", n); break;
    case lockViolation: text.Format("A locking violation occurred while accessing %s.", n); break;
    case diskFull: text.Format("Disk full while accessing %s.", n); break;
    case endOfFile: text.Format("An attempt was made to access %s past its end.", n); break;
    default: text.Format("An unexpected error occurred while accessing %s.", n); break;
  }
  return CopyMessage(text, lpszError, nMaxError);
}

// Folds many Windows codes into a few causes, so the way back is lost; the exact code survives
// only in m_lOsError. ERROR_FILE_EXISTS and ERROR_BUSY, for example, both become accessDenied.
// Codes not listed become genericException.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_WRITE_FAULT:
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_BUSY:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_BAD_FORMAT: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_INCOMPLETE:
    case ERROR_IO_PENDING: return hardIO;
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    default: return genericException;
  }
}

// The errno twin of OsErrorToException. The two must not be mixed up, since the same number can
// mean different things: 5 is EIO here and gives hardIO, while 5 as a Windows code is
// ERROR_ACCESS_DENIED and gives accessDenied.
int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case EPERM:
    case EACCES:
    case EEXIST:
    case EROFS: return accessDenied;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EBADF: return invalidFile;
    case ENOSPC: return diskFull;
    case EIO: return hardIO;
    case ESPIPE: return badSeek;
    case EDEADLK: return sharingViolation;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
  AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The errno value is stored in m_lOsError, the same field ThrowOsError fills with a Windows code.
// ENOENT yields cause fileNotFound with 2 in that field.
void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) {
  AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

// Out of memory there may be no memory for the exception: throw a static one
// (Delete leaves it alone).
void AfxThrowMemoryException() {
  // FALSE sets m_bAutoDelete to 0, so Delete does not free the static object. Every throw hands
  // out the same object, so nothing particular to one failure can be kept in it.
  static CMemoryException s_memoryException(FALSE);
  throw &s_memoryException;
}

// These throw a pointer, so a handler has to catch by pointer, such as CException*, and call
// Delete when done with it.
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}

// Takes a cause that is already worked out and does not check it against lOsError. ThrowOsError
// and ThrowErrno translate the code first and then end here.
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
