// Documents, templates and the document manager.
#include <mfc/app.h>
#include <mfc/doc.h>
#include <mfc/frame.h>
#include <mfc/view.h>
#include <win/commdlg.h>
#include <win/registry.h>

#include <string>

#include "docstrings.h"

namespace nv::mfc {

// Looks in the program's own string resources first, so a program can reword or translate any of
// these texts. The switch is reached only when that load fails, and an id it does not list gives
// an empty string.
CString FrameworkString(UINT nID) {
  CString s;
  if (s.LoadString(nID)) return s;
  // A program that does not carry the framework's strings gets these.
  switch (nID) {
    case AFX_IDS_UNTITLED: return "Untitled";
    case AFX_IDS_ALLFILTER: return "All Files (*.*)";
    case AFX_IDP_ASK_TO_SAVE: return "Save changes to %1?";
    case AFX_IDP_FAILED_TO_OPEN_DOC: return "Failed to open document.";
    case AFX_IDP_FAILED_TO_SAVE_DOC: return "Failed to save document.";
    case AFX_IDS_SAVEFILE: return "Save As";
    case AFX_IDS_OPENFILE: return "Open";
    case AFX_IDS_IDLEMESSAGE: return "Ready";
    default: return "";
  }
}

}  // namespace nv::mfc

using nv::mfc::FrameworkString;

// ================================================================ CDocument
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// The views are detached directly instead of through RemoveView, because RemoveView calls
// OnChangedViewList, which could start closing a document that is already being destroyed. The
// template is told last, so that it drops its own pointer to this object.
CDocument::~CDocument() {
  // Views still attached forget their document rather than point at freed memory.
  POSITION pos = GetFirstViewPosition();
  while (pos) GetNextView(pos)->m_pDocument = nullptr;
  m_viewList.RemoveAll();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

// Each attached view is asked for its parent frame, so a frame holding several views is told
// several times. A view that sits in no frame is passed over.
void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  // Frames show the new title at their next idle pass.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
  }
}

// The title is what follows the last '/', so "/home/docs/plan.txt" gives "plan.txt", and a path
// without a '/' becomes the title whole. Going through SetTitle also brings the frames up to date.
void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  m_strPathName = lpszPathName;
  CString title = m_strPathName;
  int slash = title.ReverseFind('/');
  if (slash >= 0) title = title.Mid(slash + 1);
  SetTitle(title);
  if (bAddToMRU) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
  }
}

// A view belongs to one document at a time. One that is already attached, even to this document,
// is ignored, so the list holds no duplicates. Link and list entry are both in place before
// OnChangedViewList walks the list.
void CDocument::AddView(CView* pView) {
  if (!pView || pView->m_pDocument) return;
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

// Removing the last view of an auto-delete document deletes the document inside OnChangedViewList.
// The view's pointer is therefore cleared first, and a caller must not touch the document
// afterwards unless it has switched m_bAutoDelete off.
void CDocument::RemoveView(CView* pView) {
  POSITION pos = m_viewList.Find(pView);
  if (!pos) return;
  m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The last view gone takes an auto-delete document with it.
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    // This can end in "delete this", so the return below has to follow at once: the view list may
    // no longer exist.
    OnCloseDocument();
    return;
  }
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    if (CFrameWnd* frame = GetNextView(pos)->GetParentFrame()) frame->DelayUpdateFrameTitle();
  }
}

// The sender is skipped because it has normally shown its own change already. A null pSender
// matches no view, so every view is updated.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
  }
}

// Resets the data, the path and the modified flag, but not the title. The templates'
// OpenDocumentFile sets a default title before calling this. With the path empty, the next save
// asks for a name.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// The caller owns the returned file and hands it back through ReleaseFile. On failure nothing is
// left to free, and the reason is in pError.
CFile* CDocument::GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  auto* file = new CFile;
  if (!file->Open(lpszFileName, nOpenFlags, pError)) {
    delete file;
    return nullptr;
  }
  return file;
}

// If Close throws, the delete below it is skipped and the file object still exists. The catch
// blocks in OnOpenDocument and OnSaveDocument count on this: they call ReleaseFile again with
// bAbort set, which then frees it once.
void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
  if (!pFile) return;
  if (bAbort) pFile->Abort();
  else pFile->Close();
  delete pFile;
}

// The exception's own text is preferred. The default message is used when there is no exception,
// when it offers no text or when that text is empty.
void CDocument::ReportSaveLoadException(LPCSTR, CException* e, BOOL, UINT nIDPDefault) {
  CString text;
  if (e) {
    char buf[512] = {0};
    if (e->GetErrorMessage(buf, sizeof(buf)) && buf[0]) text = buf;
  }
  if (text.IsEmpty()) text = FrameworkString(nIDPDefault);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CFileException fe;
  // The file is opened before the old contents are dropped, so a path that cannot be opened leaves
  // the current document data as it was.
  CFile* file = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
  if (!file) {
    ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag(TRUE);  // dirty while half loaded
  try {
    // The archive lives inside the try block and the file outside it. When Serialize throws, the
    // archive is destroyed first, without flushing because of bNoFlushOnDelete, and the catch
    // block can then release the file.
    CArchive ar(file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    // Closed by hand while the file is still open, because ReleaseFile deletes the file the
    // archive works on.
    ar.Close();
    ReleaseFile(file, FALSE);
  } catch (CException* e) {
    ReleaseFile(file, TRUE);
    // Throws away whatever part was loaded. The modified flag stays TRUE on this path, which is
    // how CSingleDocTemplate::OpenDocumentFile learns that the old contents are gone.
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
  CFileException fe;
  // modeCreate empties an existing file as it is opened, so from here on the only full copy of the
  // data is the one in memory until Serialize and both closes have succeeded.
  CFile* file = GetFile(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
  if (!file) {
    ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    return FALSE;
  }
  try {
    CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
    ReleaseFile(file, FALSE);
  } catch (CException* e) {
    // Has to come before the Remove below, since the file is held open for exclusive use until
    // then.
    ReleaseFile(file, TRUE);
    // A half-written file is worse than none.
    CFile::Remove(lpszPathName);
    // The exception must be reported before e->Delete() frees it. The modified flag is not cleared
    // on this path, so the document still counts as unsaved.
    ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Each pass takes the view at the head of the list away, either with its frame or through
// RemoveView, until none is left. An auto-delete document deletes itself at the end, so callers
// must not use it after this returns.
void CDocument::OnCloseDocument() {
  // Closing the frames removes the views; keep this object alive meanwhile.
  BOOL autoDelete = m_bAutoDelete;
  // Without this, the last RemoveView would find an empty list in OnChangedViewList and enter
  // OnCloseDocument a second time, deleting the object while this loop still runs.
  m_bAutoDelete = FALSE;
  while (!m_viewList.IsEmpty()) {
    CView* view = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame->m_hWnd) {
      PreCloseFrame(frame);
      frame->DestroyWindow();
    } else {
      RemoveView(view);
    }
    // A view whose frame did not take it along leaves the list by hand.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

// TRUE means the frame may close. The user is asked about unsaved changes only when pFrameArg is
// the last frame showing the document, since with another frame open nothing is lost.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
  // Another frame still showing this document keeps it open.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CFrameWnd* frame = GetNextView(pos)->GetParentFrame();
    if (frame && frame != pFrameArg) return TRUE;
  }
  return SaveModified();
}

// Returns TRUE when the caller may go on and discard or replace the contents. Yes passes on the
// result of the save, so a failed or cancelled save also stops the caller. No goes on without
// saving, and any other answer counts as cancel.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  // The prompt names the document by its path, then by its title, then as untitled, whichever is
  // first found not empty.
  CString name = m_strPathName;
  if (name.IsEmpty()) name = m_strTitle;
  if (name.IsEmpty()) name = FrameworkString(AFX_IDS_UNTITLED);
  CString prompt;
  LPCSTR arg = name;
  AfxFormatStrings(prompt, FrameworkString(AFX_IDP_ASK_TO_SAVE), &arg, 1);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDYES:
      return DoFileSave();
    case IDNO:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CDocument::DoFileSave() {
  // INVALID_FILE_ATTRIBUTES has all its bits set, so it must be ruled out before the read-only bit
  // is tested; otherwise a file that does not exist yet would look read-only. Such a path is
  // simply written again.
  DWORD attr = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributes(m_strPathName);
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) return DoSave(nullptr);
  return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strPathName));
}

// A null or empty path means ask the user, starting from the current path or, failing that, from a
// name made out of the title. With bReplace FALSE the file is written, but the document keeps its
// old path and title.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
  CString newName = lpszPathName;
  if (newName.IsEmpty()) {
    newName = m_strPathName;
    if (newName.IsEmpty()) {
      // For example, the title "Report #3" has its first unwanted character, the space, at
      // position 6 and is cut to "Report". With the filter extensions ".txt;.log" only ".txt" is
      // added, so the prompt proposes "Report.txt".
      newName = m_strTitle;
      // A title with characters no file name takes is cut there.
      int bad = newName.FindOneOf(" #%;/\\");
      if (bad >= 0) newName = newName.Left(bad);
      CString ext;
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
        int semi = ext.Find(';');
        if (semi >= 0) ext = ext.Left(semi);
        newName += ext;
      }
    }
    CWinApp* app = AfxGetApp();
    CDocManager* manager = app ? app->m_pDocManager : nullptr;
    // Stands in when the application has no document manager. Its template list is empty, but the
    // prompt gets this document's template as an argument, so the right filter still appears.
    CDocManager fallback;
    if (!manager) manager = &fallback;
    if (!manager->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILE,
                                   OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate)) {
      return FALSE;
    }
  }
  BeginWaitCursor();
  BOOL ok = OnSaveDocument(newName);
  EndWaitCursor();
  if (!ok) return FALSE;
  // Only done after a successful save, so a failed one leaves the document under its earlier name.
  if (bReplace) SetPathName(newName);
  return TRUE;
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  // Must stay the last statement, because an auto-delete document is gone when it returns.
  OnCloseDocument();
}
void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// Commands the document's own map does not handle go on to its template, if it has one.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ============================================================= CDocTemplate
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

// Loads the strings only while they are still empty, so it can be called again, as
// CDocManager::AddDocTemplate does after the constructors have already run it.
void CDocTemplate::LoadTemplate() {
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

// The strings are one text split by newlines, and index is the number of newlines to skip. In
// "Main\nDoc\n.txt" index 1 finds the newline at 4, so start is 5; the next newline is at 8, and
// Mid(5, 3) gives "Doc". A missing field and an empty one both return FALSE.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  CString all = m_strDocStrings;
  // This method is const and cannot fill m_strDocStrings, so when LoadTemplate has not run it
  // loads into a local copy.
  if (all.IsEmpty()) all.LoadString(m_nIDResource);
  int start = 0;
  for (int i = 0; i < static_cast<int>(index); ++i) {
    int nl = all.Find('\n', start);
    if (nl < 0) return FALSE;
    start = nl + 1;
  }
  if (start > all.GetLength()) return FALSE;
  int end = all.Find('\n', start);
  rString = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
  return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// The concrete class is known only at run time through m_pDocClass. AddDocument links both ways:
// the document learns its template, and the derived templates also record the document.
CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
  if (!doc) return nullptr;
  AddDocument(doc);
  return doc;
}

// The context carries the document and the view class into LoadFrame, so the view can be built and
// attached while the frame is being created. The callers switch the document's m_bAutoDelete off
// around this call, because a failing frame may take its view down again.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  if (!m_pFrameClass) return nullptr;
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  auto* frame = dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
  if (!frame) return nullptr;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    // A frame whose creation failed is still ours, window or not.
    delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer, CRuntimeClass* pOleFrameClass,
                                 CRuntimeClass* pOleViewClass) {
  m_nIDEmbeddingResource = nIDOleEmbedding;
  m_nIDServerResource = nIDOleInPlaceServer;
  m_pOleFrameClass = pOleFrameClass;
  m_pOleViewClass = pOleViewClass;
}

// The in-place frame is a child window, so without a parent there is nothing to create.
CFrameWnd* CDocTemplate::CreateOleFrame(CWnd* pParentWnd, CDocument* pDoc, BOOL bCreateView) {
  if (!m_pOleFrameClass || !pParentWnd) return nullptr;
  CCreateContext context;
  context.m_pCurrentDoc = pDoc;
  // Without bCreateView the frame comes up empty. Otherwise the view class registered for in-place
  // use is taken, or the normal one when none was given.
  context.m_pNewViewClass = bCreateView ? (m_pOleViewClass ? m_pOleViewClass : m_pViewClass) : nullptr;
  context.m_pNewDocTemplate = this;
  auto* frame = dynamic_cast<CFrameWnd*>(m_pOleFrameClass->CreateObject());
  if (!frame) return nullptr;
  if (!frame->LoadFrame(m_nIDServerResource, WS_CHILD | WS_BORDER | WS_CLIPSIBLINGS, pParentWnd, &context)) {
    delete frame;  // as in CreateNewFrame: a frame whose creation failed is still ours
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// An open document is recognised by comparing the path text without regard to case; the paths are
// not normalised. With ".txt;.log" as extensions, "notes.LOG" yields ".LOG" and matches the second
// entry. Everything else is yesAttemptForeign, so this version never turns a file down.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* doc = GetNextDoc(pos);
    if (doc->GetPathName().CompareNoCase(lpszPathName) == 0) {
      rpDocMatch = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    CString path = lpszPathName;
    int dot = path.ReverseFind('.');
    if (dot >= 0) {
      CString fileExt = path.Mid(dot);
      int start = 0;
      for (CString one = ext.Tokenize(";", start); !one.IsEmpty(); one = ext.Tokenize(";", start)) {
        if (one.CompareNoCase(fileExt) == 0) return yesAttemptNative;
      }
    }
  }
  return yesAttemptForeign;
}

// Stops at the first document that refuses. Those saved before it stay saved.
BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    // GetNextDoc moves pos on before the document is closed. This order matters, since closing may
    // delete the document and remove it from the template.
    CDocument* doc = GetNextDoc(pos);
    doc->OnCloseDocument();
  }
}

BOOL CDocTemplate::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ======================================================= CSingleDocTemplate
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT id, CRuntimeClass* d, CRuntimeClass* f, CRuntimeClass* v)
    : CDocTemplate(id, d, f, v) {
  LoadTemplate();
}

// The document may outlive its template. Clearing its pointer keeps its destructor from calling
// RemoveDocument on a template that no longer exists.
CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // With one document there is no list to point into. The value 1 is just a non-null mark, never
  // dereferenced, which GetNextDoc turns into null, so the usual loops run exactly once.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<UINT_PTR>(1)) : nullptr;
}
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
  rPos = nullptr;
  return doc;
}
void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}
void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // Guarded so that removing some other document does not make the template forget the one it
  // holds.
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) title = FrameworkString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(title);
}

// Reuses the existing document and its frame where possible and creates what is missing. A null
// path means a new document. Null comes back when the user keeps the old document or when a step
// fails.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  BOOL created = FALSE;
  if (doc) {
    // One document at a time: the old one must agree to go first.
    if (!doc->SaveModified()) return nullptr;
    CView* view = nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    if (pos) view = doc->GetNextView(pos);
    frame = view ? view->GetParentFrame() : nullptr;
  } else {
    doc = CreateNewDocument();
    if (!doc) {
      AfxMessageBox(FrameworkString(AFX_IDP_FAILED_TO_OPEN_DOC));
      return nullptr;
    }
    created = TRUE;
  }
  if (!frame) {
    // The frame's views must not take the document with them if it fails.
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      // Only a document made in this call is deleted. Its destructor also clears m_pOnlyDoc
      // through RemoveDocument.
      if (created) delete doc;
      return nullptr;
    }
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      // The document is not deleted here: m_bAutoDelete is back in force, so it goes when its last
      // view leaves with the frame. It must not be touched after this call.
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    BeginWaitCursor();
    BOOL ok = doc->OnOpenDocument(lpszPathName);
    EndWaitCursor();
    if (!ok) {
      if (created) {
        frame->DestroyWindow();
      } else if (doc->IsModified()) {
        // The load got as far as emptying the old contents: what is left is
        // an untitled document, not the old file half replaced.
        SetDefaultTitle(doc);
        doc->OnNewDocument();
      }
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  // Only the first frame becomes the main window, and it does so before it is shown.
  // ProcessShellCommand judges a File New by whether m_pMainWnd is set.
  if (CWinApp* app = AfxGetApp(); app && created && !app->m_pMainWnd) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ======================================================== CMultiDocTemplate
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT id, CRuntimeClass* d, CRuntimeClass* f, CRuntimeClass* v)
    : CDocTemplate(id, d, f, v) {
  LoadTemplate();
}

// Documents still open are cut loose first, as their destructors would otherwise call back into
// this template. The menu and accelerator table belong to the template and are freed with it.
CMultiDocTemplate::~CMultiDocTemplate() {
  POSITION pos = GetFirstDocPosition();
  while (pos) GetNextDoc(pos)->m_pDocTemplate = nullptr;
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate() {
  CDocTemplate::LoadTemplate();
  // The check on m_hMenuShared keeps a second call from loading the menu again and losing the
  // first handle.
  if (m_nIDResource && !m_hMenuShared) {
    m_hMenuShared = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nIDResource));
    m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nIDResource));
  }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (POSITION pos = m_docList.Find(pDoc)) m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) title = FrameworkString(AFX_IDS_UNTITLED);
  CString numbered;
  // Numbers the untitled documents of this template: with "Doc" as the name they are called
  // "Doc1", "Doc2" and so on. The counter rises even if the document then fails to open, so
  // numbers can be skipped.
  numbered.Format("%s%u", static_cast<LPCSTR>(title), ++m_nUntitledCount);
  pDocument->SetTitle(numbered);
}

// Unlike the single document template, every call makes a new document with a frame of its own.
// Files that are already open are caught earlier, in CDocManager::OpenDocumentFile.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox(FrameworkString(AFX_IDP_FAILED_TO_OPEN_DOC));
    return nullptr;
  }
  BOOL autoDelete = doc->m_bAutoDelete;
  // Off only while the frame is built: if that fails, losing the view must not delete the
  // document, since the code below deletes it itself. Later failures just destroy the frame and
  // let the last view take the document along.
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    delete doc;
    return nullptr;
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();
      return nullptr;
    }
  } else {
    BeginWaitCursor();
    BOOL ok = doc->OnOpenDocument(lpszPathName);
    EndWaitCursor();
    if (!ok) {
      frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ============================================================== CDocManager
IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocManager::~CDocManager() {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    // Templates without m_bAutoDelete belong to someone else and are only dropped from the list.
    if (t->m_bAutoDelete) delete t;
  }
  m_templateList.RemoveAll();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
  // A template entered twice would be deleted twice by the destructor.
  if (!pTemplate || m_templateList.Find(pTemplate)) return;
  pTemplate->LoadTemplate();
  m_templateList.AddTail(pTemplate);
}

int CDocManager::GetDocumentCount() {
  int n = 0;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    POSITION d = t->GetFirstDocPosition();
    while (d) {
      t->GetNextDoc(d);
      ++n;
    }
  }
  return n;
}

BOOL CDocManager::SaveAllModified() {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

// Asks each template how well it fits and opens the file with the best one. A file that is already
// open is not loaded again.
CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName) {
  if (!lpszFileName || !*lpszFileName) return nullptr;
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  CDocument* open = nullptr;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CDocument* match = nullptr;
    CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
    // Relies on the Confidence values rising with the quality of the match. The comparison is
    // strict, so on a tie the earlier template wins: with templates for ".txt" and ".log", "a.log"
    // goes to the second, while "a.xyz" is foreign to both and goes to the first.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
      open = match;
    }
    if (c == CDocTemplate::yesAlreadyOpen) break;
  }
  if (open) {
    // Already open: bring its frame forward.
    POSITION vpos = open->GetFirstViewPosition();
    if (vpos) {
      CView* view = open->GetNextView(vpos);
      if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
    }
    return open;
  }
  if (!best) {
    AfxMessageBox(FrameworkString(AFX_IDP_FAILED_TO_OPEN_DOC));
    return nullptr;
  }
  return best->OpenDocumentFile(lpszFileName);
}

// Builds the list the common file dialogs expect: pairs of name and pattern, each ended by a null
// character, with one more null at the end. A template "Text" with ".txt;.log" gives Text,
// *.txt;*.log, All Files (*.*), *.*. It is a std::string because the nulls lie inside the text.
std::string AFXAPI NvDocTemplateFilter(CDocTemplate* pOnly, const CPtrList& templates, CString* pDefExt) {
  std::string filter;
  bool first = true;
  auto add = [&](CDocTemplate* t) {
    CString name, ext;
    // A template without a filter name or extension is left out, so it adds no line to the dialog.
    if (!t->GetDocString(name, CDocTemplate::filterName) || !t->GetDocString(ext, CDocTemplate::filterExt)) return;
    std::string patterns;
    int start = 0;
    for (CString one = ext.Tokenize(";", start); !one.IsEmpty(); one = ext.Tokenize(";", start)) {
      if (!patterns.empty()) patterns += ';';
      patterns += "*";
      patterns += static_cast<LPCSTR>(one);
      // The first extension met across all templates becomes the default, stored without its dot
      // as the dialog wants it: ".txt" gives "txt".
      if (first && pDefExt) {
        *pDefExt = one[0] == '.' ? one.Mid(1) : one;
      }
      first = false;
    }
    filter += static_cast<LPCSTR>(name);
    filter += '\0';
    filter += patterns;
    filter += '\0';
  };
  if (pOnly) {
    add(pOnly);
  } else {
    POSITION pos = templates.GetHeadPosition();
    while (pos) add(static_cast<CDocTemplate*>(templates.GetNext(pos)));
  }
  filter += static_cast<LPCSTR>(FrameworkString(AFX_IDS_ALLFILTER));
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  filter += '\0';
  return filter;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate) {
  CString defExt;
  std::string filter = NvDocTemplateFilter(pTemplate, m_templateList, &defExt);
  CString title = FrameworkString(nIDSTitle);
  char path[MAX_PATH] = {0};
  // The buffer serves both ways: it proposes the name and receives the choice. A longer name is
  // cut to MAX_PATH - 1 characters plus the closing null.
  lstrcpyn(path, fileName, MAX_PATH);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof(ofn);
  CWnd* main = AfxGetMainWnd();
  ofn.hwndOwner = main ? main->m_hWnd : nullptr;
  // The structure only borrows its texts, so filter, title and defExt have to stay alive and
  // unchanged until the dialog returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(defExt);
  ofn.Flags = lFlags | OFN_EXPLORER;
  if (!bOpenFileDialog) ofn.Flags |= OFN_OVERWRITEPROMPT;
  BOOL ok = bOpenFileDialog ? ::GetOpenFileName(&ofn) : ::GetSaveFileName(&ofn);
  // On cancel or failure the caller's name is left as it was.
  if (ok) fileName = path;
  return ok;
}

void CDocManager::OnFileNew() {
  if (m_templateList.IsEmpty()) {
    AfxMessageBox(FrameworkString(AFX_IDP_FAILED_TO_OPEN_DOC));
    return;
  }
  // With several templates the first one that names a File New type is used;
  // a chooser comes with the programs that need one.
  CDocTemplate* chosen = static_cast<CDocTemplate*>(m_templateList.GetHead());
  chosen->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
  CString newName;
  if (!DoPromptFileName(newName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  // Goes through the application's OpenDocumentFile, which passes the name back to its document
  // manager.
  AfxGetApp()->OpenDocumentFile(newName);
}

// ============================================ CWinApp: the document part
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  // The manager is made with the first template. A program without templates has none, which is
  // why the other CWinApp methods here test the pointer.
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
  if (m_pDocManager) m_pDocManager->OnFileOpen();
}

// The result tells the program whether to go on running after its command line has been handled.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The program's own File New handler, when it has one, else the default.
      if (!OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr)) OnFileNew();
      // OnFileNew returns nothing, so success is read from whether a main window now exists.
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
    case CCommandLineInfo::FileDDE:
      return TRUE;
    default:
      // Registration and printing from the command line end the program.
      return FALSE;
  }
}

// With no manager there is nothing to save, so the answer is TRUE and closing can go ahead.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  if (m_pDocManager) m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetDocumentCount() : 0; }

void CWinApp::NvDeleteDocManager() {
  delete m_pDocManager;
  // Cleared so that later calls see no manager rather than a deleted one.
  m_pDocManager = nullptr;
}


// ------------------------------------------------------------ shell file types

namespace {

// Writes the default value of a key below HKEY_CLASSES_ROOT; RegSetValue creates the key if it is
// missing.
bool SetClassValue(const CString& key, const CString& value) {
  return ::RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value, static_cast<DWORD>(value.GetLength())) ==
         ERROR_SUCCESS;
}

}  // namespace

// For each template that names a file type, registers the type with its icon and commands, then
// ties the first extension to it. Templates without a type id are passed over.
void CDocManager::RegisterShellFileTypes(BOOL bCompat) {
  char exe[MAX_PATH] = {};
  DWORD n = ::GetModuleFileName(nullptr, exe, sizeof exe);
  // A result as large as the buffer means the path was cut off, and a cut path must not be
  // registered.
  if (n == 0 || n >= sizeof exe) return;
  const CString quoted = CString("\"") + exe + "\"";
  int iconIndex = 0;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CString typeId, typeName, ext;
    // Counted before any template is skipped, so the icon number follows the template's place in
    // the list: the second template gets icon 1 even if the first registers nothing.
    const int icon = iconIndex++;
    if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) continue;
    if (!t->GetDocString(typeName, CDocTemplate::regFileTypeName)) typeName = typeId;
    if (!SetClassValue(typeId, typeName)) continue;
    CString iconText;
    iconText.Format("%s,%d", exe, icon);
    SetClassValue(typeId + "\\DefaultIcon", iconText);
    // The quotes keep paths with spaces together as one argument, giving a command such as "C:\My
    // App\app.exe" "%1", where the shell puts the file name for %1.
    SetClassValue(typeId + "\\shell\\open\\command", quoted + " \"%1\"");
    if (bCompat) {
      SetClassValue(typeId + "\\shell\\print\\command", quoted + " /p \"%1\"");
      SetClassValue(typeId + "\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
    }
    // Only the first extension of a list names the type; one that another
    // type already holds stays with it.
    t->GetDocString(ext, CDocTemplate::filterExt);
    int semi = ext.Find(';');
    if (semi >= 0) ext = ext.Left(semi);
    // Needs a dot and at least one character after it, so an empty extension or a lone "."
    // registers the type without tying a file extension to it.
    if (ext.GetLength() < 2 || ext[0] != '.') continue;
    char held[256] = {};
    LONG size = sizeof held;
    if (::RegQueryValue(HKEY_CLASSES_ROOT, ext, held, &size) == ERROR_SUCCESS && held[0] != '\0' &&
        typeId.CompareNoCase(held) != 0)
      continue;
    SetClassValue(ext, typeId);
  }
}

void CWinApp::EnableShellOpen() {}

void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
  if (m_pDocManager) m_pDocManager->RegisterShellFileTypes(bCompat);
}
