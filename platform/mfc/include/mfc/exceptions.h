// Exceptions of the MFC-style classes. They are thrown by pointer
// (throw new CArchiveException(...)) and caught as CException*; the catcher
// calls Delete(). The TRY/CATCH macros delete the caught exception themselves
// when the handler ends without re-throwing.
#pragma once

#include <mfc/cstring.h>
#include <mfc/object.h>

class NVAPI CException : public CObject {
  DECLARE_DYNAMIC(CException)

 public:
  explicit CException(BOOL bAutoDelete = TRUE);
  ~CException() override;

  // Frees a heap exception; exceptions that are not auto-deleted (static or
  // on the stack) stay.
  void Delete();

  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
  // Shows the error message to the user. Until the window layer installs its
  // message box the text goes to the trace output; returns the button id.
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

class NVAPI CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)

 public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE, LPCSTR lpszMessage = NULL);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

 protected:
  CString m_strMessage;
};

class NVAPI CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)

 public:
  explicit CMemoryException(BOOL bAutoDelete = TRUE);
};

class NVAPI CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)

 public:
  explicit CNotSupportedException(BOOL bAutoDelete = TRUE);
};

class NVAPI CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)

 public:
  explicit CInvalidArgException(BOOL bAutoDelete = TRUE);
};

class NVAPI CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)

 public:
  explicit CResourceException(BOOL bAutoDelete = TRUE);
};

class NVAPI CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)

 public:
  explicit CUserException(BOOL bAutoDelete = TRUE);
};

class NVAPI CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)

 public:
  enum {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    bufferFull,
    generic = genericException,
  };

  explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = NULL);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

  int m_cause;
  CString m_strFileName;
};

class NVAPI CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)

 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    generic = genericException,
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = NULL);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

  // Maps a Windows error code (GetLastError) or an errno value to a cause.
  static int OsErrorToException(LONG lOsError);
  static int ErrnoToException(int nErrno);
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = NULL);
  [[noreturn]] static void ThrowErrno(int nErrno, LPCSTR lpszFileName = NULL);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

[[noreturn]] NVAPI void AfxThrowMemoryException();
[[noreturn]] NVAPI void AfxThrowNotSupportedException();
[[noreturn]] NVAPI void AfxThrowInvalidArgException();
[[noreturn]] NVAPI void AfxThrowResourceException();
[[noreturn]] NVAPI void AfxThrowUserException();
[[noreturn]] NVAPI void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = NULL);
[[noreturn]] NVAPI void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = NULL);

// Handler that ReportError uses to show a message (installed by the window
// layer); returns the previous one.
typedef int (*AFX_REPORT_ERROR_HANDLER)(LPCSTR lpszText, UINT nType);
NVAPI AFX_REPORT_ERROR_HANDLER AfxSetReportErrorHandler(AFX_REPORT_ERROR_HANDLER pfn);

// Keeps the exception caught by a CATCH block and deletes it when the block
// is left without THROW_LAST. A handler that calls Delete() itself is fine.
class NVAPI CAfxExceptionLink {
 public:
  CAfxExceptionLink();
  ~CAfxExceptionLink();
  CAfxExceptionLink(const CAfxExceptionLink&) = delete;
  CAfxExceptionLink& operator=(const CAfxExceptionLink&) = delete;

  CException* m_pException = nullptr;
  CAfxExceptionLink* m_pLinkPrev = nullptr;
};

NVAPI void AfxReleaseExceptionLink(CException* e);

template <class E>
[[noreturn]] inline void AfxThrowPointer(E* e) {
  AfxReleaseExceptionLink(e);
  throw e;
}

#define TRY                             \
  {                                     \
    CAfxExceptionLink _afxExceptionLink; \
    try {
#define CATCH(class_name, e)   \
  }                            \
  catch (class_name * e) {     \
    _afxExceptionLink.m_pException = e;
#define AND_CATCH(class_name, e) \
  }                              \
  catch (class_name * e) {       \
    _afxExceptionLink.m_pException = e;
#define END_CATCH \
  }               \
  }
#define CATCH_ALL(e)       \
  }                        \
  catch (CException * e) { \
    _afxExceptionLink.m_pException = e;
#define AND_CATCH_ALL(e)   \
  }                        \
  catch (CException * e) { \
    _afxExceptionLink.m_pException = e;
#define END_CATCH_ALL \
  }                   \
  }
#define END_TRY \
  }             \
  catch (CException * e) { _afxExceptionLink.m_pException = e; } \
  }
// THROW of the exception a CATCH block holds passes it on instead of leaving
// it to be deleted when the block ends.
#define THROW(e) AfxThrowPointer(e)
#define DELETE_EXCEPTION(e) \
  do {                      \
    if (e) (e)->Delete();   \
  } while (0)
#define THROW_LAST()                         \
  do {                                       \
    _afxExceptionLink.m_pException = nullptr; \
    throw;                                   \
  } while (0)
