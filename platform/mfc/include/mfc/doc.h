// Documents and their templates.
//
// A document template ties a document class to the frame and view classes
// that show it and to one resource id: the menu, accelerators, icon and the
// document string of that id. The document string holds seven fields split
// by '\n': the window title, the document name, the name shown by File New,
// the filter's description, the filter's extension, the registry type id and
// the registry type name.
//
// The document manager holds the templates; File New, File Open and the
// recent list go through it. A document routes commands after its views
// and before its frame: a command not handled by the document itself goes
// on to its template.
#pragma once

#include <mfc/archive.h>
#include <mfc/collections.h>
#include <mfc/file.h>
#include <mfc/wnd.h>

#include <string>

class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;
class CWinApp;

// Command ids of the framework's standard commands.
#ifndef ID_FILE_NEW
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PAGE_SETUP 0xE105
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
#endif
#ifndef ID_APP_EXIT
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#endif

// Strings of the framework: the name of an untitled document, the filter
// of all files, and the prompts of saving and loading.
#define AFX_IDS_UNTITLED 0xF000
#define AFX_IDS_ALLFILTER 0xF001
#define AFX_IDP_ASK_TO_SAVE 0xF002
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF003
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF004
#define AFX_IDS_SAVEFILE 0xF005
#define AFX_IDS_OPENFILE 0xF006

// What a frame being created is to show (passed as the create parameter).
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// ================================================================ CDocument
class NVAPI CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // Also the title (the file's name) and, with bAddToMRU, the recent list.
  virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
  void ClearPathName() { m_strPathName.Empty(); }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& rPosition) const { return static_cast<CView*>(m_viewList.GetNext(rPosition)); }
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  virtual void DeleteContents() {}
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
  virtual void OnCloseDocument();
  virtual void OnChangedViewList();
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  virtual void PreCloseFrame(CFrameWnd*) {}
  // Asks to save a changed document: Yes saves (FALSE when that fails),
  // No drops the changes, Cancel answers FALSE.
  virtual BOOL SaveModified();
  // Save, or Save As when there is no path or the file cannot be written.
  virtual BOOL DoFileSave();
  // Saves to lpszPathName, asking for a name when it is null; bReplace makes
  // the new name the document's.
  virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
  virtual CFile* GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
  virtual void ReleaseFile(CFile* pFile, BOOL bAbort);
  virtual void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;

 protected:
  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  DECLARE_MESSAGE_MAP()
  friend class CDocTemplate;
};

// ============================================================= CDocTemplate
class NVAPI CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  ~CDocTemplate() override;

  // One field of the document string; FALSE (and empty) when it is missing.
  virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
  virtual void LoadTemplate();

  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  // A new document (null path) or the file's, in a frame of its own (MDI)
  // or in the one frame (SDI). Null when it fails or the user declines.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;
  virtual Confidence MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // An OLE server's documents: the resources of an embedded document and of
  // one active in place (its in-place frame's title string and
  // accelerators), the in-place frame class and the view class shown in it
  // (null: the template's own view class).
  void SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer = 0, CRuntimeClass* pOleFrameClass = nullptr,
                     CRuntimeClass* pOleViewClass = nullptr);
  // The in-place frame of pDoc as a child of pParentWnd, with a view of the
  // document when bCreateView; null when the template has no in-place
  // frame class or the frame cannot be made.
  virtual CFrameWnd* CreateOleFrame(CWnd* pParentWnd, CDocument* pDoc, BOOL bCreateView);
  UINT m_nIDEmbeddingResource = 0;
  UINT m_nIDServerResource = 0;
  CRuntimeClass* m_pOleFrameClass = nullptr;
  CRuntimeClass* m_pOleViewClass = nullptr;

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
  BOOL m_bAutoDelete = TRUE;

 protected:
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

class NVAPI CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                     CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

  CDocument* m_pOnlyDoc = nullptr;
};

class NVAPI CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    CRuntimeClass* pViewClass);
  ~CMultiDocTemplate() override;

  void LoadTemplate() override;
  POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
  CDocument* GetNextDoc(POSITION& rPos) const override { return static_cast<CDocument*>(m_docList.GetNext(rPos)); }
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

  // The menu and accelerators the template's frames show (MDI children).
  HMENU m_hMenuShared = nullptr;
  HACCEL m_hAccelTable = nullptr;
  CPtrList m_docList;
  UINT m_nUntitledCount = 0;
};

// ============================================================== CDocManager
class NVAPI CDocManager : public CObject {
  DECLARE_DYNAMIC(CDocManager)
 public:
  CDocManager() = default;
  ~CDocManager() override;

  virtual void AddDocTemplate(CDocTemplate* pTemplate);
  virtual POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  virtual CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
  }
  virtual int GetDocumentCount();
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  // The file dialog with a filter per template (and "All Files"); pTemplate
  // limits it to one. fileName carries the proposed name in and the chosen
  // path out.
  virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate);
  virtual void OnFileNew();
  virtual void OnFileOpen();
  // Writes each template's file type under HKEY_CLASSES_ROOT: the type's name,
  // its icon (the program's, by template order), the open command (and with
  // bCompat the print commands), and the extension's type where no other
  // program claims that extension.
  virtual void RegisterShellFileTypes(BOOL bCompat);

  CPtrList m_templateList;
};

// The dialog filter of the templates (pairs of "description\0pattern\0", the
// all-files pair last); the default extension comes out in *pDefExt.
NVAPI std::string AFXAPI NvDocTemplateFilter(CDocTemplate* pOnly, const CPtrList& templates, CString* pDefExt);
