// The button appearance dialog.
#include "kitbuttonappearancedlg.h"

#include <win/assert.h>

#include <algorithm>

#include "kitcommandmanager.h"
#include "kitglobals.h"
#include "kitimageeditdlg.h"
#include "kitlocalres.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarimages.h"
#include "kitusertools.h"

namespace {

// Lets the user choose whether a toolbar button or menu item shows its image, its text or both,
// and takes the image from the command's default or from the user strip. The constructor copies
// the button's state into members, the radio button handlers change only those members and then
// call EnableControls, and OnOK checks the result before writing it to the button. New and Edit
// differ: they write to the user strip as soon as the image editor ends with OK. The image list
// reports each change of selection as a click, which brings OnUserImages into play even when code
// made the selection.
constexpr int kIdImageOnly = 16505, kIdTextOnly = 16506, kIdImageAndText = 16507, kIdDescription = 16603,
              kIdButtonText = 16500, kIdUserImage = 16529, kIdDefaultImage = 16530, kIdImageList = 16508,
              kIdDefaultFrame = 16531, kIdNewImage = 16509, kIdEditImage = 16510;
constexpr UINT kSelectImageString = 16001, kEnterTextString = 16002, kNewImageFailedString = 16003,
               kInternalErrorString = 16008;
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// What the toolbars open in customize mode.
class AppearanceLink : public CKitButtonAppearanceLink {
 public:
  BOOL EditButton(CKitToolbarButton* pButton, CKitToolBarImages* pUserImages, CWnd* pParent,
                  BOOL bMenuMode) override {
    // The 0 is the first user image to list, so the whole user strip is offered.
    CButtonAppearanceDlg dialog(pButton, pUserImages, pParent, 0, bMenuMode);
    return dialog.DoModal() == IDOK;
  }
};

}  // namespace

BEGIN_MESSAGE_MAP(CButtonAppearanceDlg, CDialog)
  ON_BN_CLICKED(kIdNewImage, OnNewImage)
  ON_BN_CLICKED(kIdEditImage, OnEditImage)
  ON_BN_CLICKED(kIdImageList, OnUserImages)
  ON_BN_CLICKED(kIdImageOnly, OnImageOnly)
  ON_BN_CLICKED(kIdImageAndText, OnImageAndText)
  ON_BN_CLICKED(kIdTextOnly, OnTextOnly)
  ON_BN_CLICKED(kIdUserImage, OnUserImage)
  ON_BN_CLICKED(kIdDefaultImage, OnDefaultImage)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CKitButtonAppearanceLink* CButtonAppearanceDlg::Link() {
  // One instance, built on the first call and kept until the program ends, so the returned pointer
  // stays valid and must not be deleted.
  static AppearanceLink link;
  return &link;
}

CButtonAppearanceDlg::CButtonAppearanceDlg(CKitToolbarButton* pButton, CKitToolBarImages* pUserImages,
                                           CWnd* pParent, int nFirstUserImage, BOOL bMenuItem)
    : CDialog(IDD, pParent),
      m_pEditedButton(pButton),
      m_pUserImages(pUserImages),
      m_nFirstUserImage(nFirstUserImage),
      m_bMenuItem(bMenuItem) {
  NV_ASSERT(pButton != nullptr, "the dialog edits a button");
  if (KitGetFramesManagers().pUserToolsManager != nullptr) m_pUserTool = KitGetFramesManagers().pUserToolsManager->FindTool(pButton->m_nID);
  if (pButton->m_bUserImage) {
    m_bUseUserImage = TRUE;
  } else {
    // Without a user image on the button, the dialog still starts on the user strip when the
    // command has neither a tool icon nor a default image to offer.
    m_bUseUserImage = m_pUserTool == nullptr && DefaultImage() < 0;
  }
  m_nSelectedImage = pButton->GetImageIndex();
  m_bShowImage = pButton->m_bShowImage;
  // For menu items the command manager's record per command overrides the button's own flag; OnOK
  // writes the choice back to the same place.
  if (bMenuItem && CKitCommandManager::GetCommandManager()->IsMenuItemWithoutImage(pButton->m_nID))
    m_bShowImage = FALSE;
  // Menu items and buttons with text under the image count as showing text whatever their flag
  // says, which is why OnInitDialog disables "image only" for them.
  m_bShowText = (bMenuItem || pButton->m_bTextUnderImage) ? TRUE : pButton->m_bShowText;
}

// The dialog owns the buttons it made for the image list; the list itself holds only pointers and
// deletes none of them.
CButtonAppearanceDlg::~CButtonAppearanceDlg() {
  while (!m_lstImageButtons.IsEmpty()) delete m_lstImageButtons.RemoveHead();
}

// Negative when the command has no default image.
int CButtonAppearanceDlg::DefaultImage() const { return CKitToolBar::GetDefaultImage(m_pEditedButton->m_nID); }

BOOL CButtonAppearanceDlg::CanEditUserImages() const {
  return m_pUserImages != nullptr && !m_pUserImages->IsReadOnly();
}

void CButtonAppearanceDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdDefaultImage, m_wndDefaultImageRadio);
  DDX_Control(pDX, kIdUserImage, m_wndUserImageRadio);
  DDX_Control(pDX, kIdDefaultFrame, m_wndDefaultImageFrame);
  DDX_Control(pDX, kIdButtonText, m_wndButtonTextEdit);
  DDX_Control(pDX, kIdNewImage, m_wndNewImageButton);
  DDX_Control(pDX, kIdImageList, m_wndImageList);
  DDX_Control(pDX, kIdEditImage, m_wndEditImageButton);
  DDX_Text(pDX, kIdButtonText, m_strButtonText);
  DDX_Text(pDX, kIdDescription, m_strDescription);
}

BOOL CButtonAppearanceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && (main->GetExStyle() & WS_EX_LAYOUTRTL))
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);

  if (m_pUserImages != nullptr) {
    // The images must be set before the buttons are added: they give the list its cell size, and
    // SetImages also empties the list.
    m_wndImageList.SetImages(m_pUserImages);
    RebuildImageList();
    m_wndImageList.SelectButton(m_nSelectedImage);
  } else {
    m_wndImageList.EnableWindow(FALSE);
    m_wndUserImageRadio.EnableWindow(FALSE);
    // With no user strip and no image on the button, both choices that need an image are closed.
    if (m_nSelectedImage < 0) {
      GetDlgItem(kIdImageOnly)->EnableWindow(FALSE);
      GetDlgItem(kIdImageAndText)->EnableWindow(FALSE);
    }
  }

  const BOOL locked = m_pEditedButton->IsLocked();
  // A locked button is presented with the default image choice even if it carries a user image.
  if (m_bUseUserImage && !locked) {
    m_wndUserImageRadio.SetCheck(BST_CHECKED);
  } else {
    m_wndDefaultImageRadio.SetCheck(BST_CHECKED);
  }

  if (m_bShowImage) {
    CheckDlgButton(m_bShowText ? kIdImageAndText : kIdImageOnly, BST_CHECKED);
  } else {
    NV_ASSERT(m_bShowText, "a button shows its image, its text or both");
    CheckDlgButton(kIdTextOnly, BST_CHECKED);
    // Keeps the state in step with the "text only" choice just checked, so that the button never
    // ends up with neither image nor text.
    m_bShowText = TRUE;
    m_wndImageList.EnableWindow(FALSE);
  }

  const CString& text = m_pEditedButton->m_strText;
  // Only the part before the tab is editable. For "Open\tCtrl+O" the edit shows "Open", and
  // "Ctrl+O" waits in m_strAccelText until OnOK joins the two again.
  const int tab = text.Find('\t');
  if (tab >= 0) {
    m_strButtonText = text.Left(tab);
    m_strAccelText = text.Mid(tab + 1);
  } else {
    m_strButtonText = text;
  }

  if (CFrameWnd* frame = GetParentFrame()) frame->GetMessageString(m_pEditedButton->m_nID, m_strDescription);

  if (m_bMenuItem || m_pEditedButton->m_bTextUnderImage) GetDlgItem(kIdImageOnly)->EnableWindow(FALSE);

  m_wndDefaultImageFrame.GetClientRect(m_rectDefaultImage);
  m_wndDefaultImageFrame.MapWindowPoints(this, m_rectDefaultImage);
  // The default picture is drawn at the frame's top left corner in at most 16 by 16 pixels: a 24
  // by 20 strip gives 16 by 16, a 12 by 12 strip stays 12 by 12.
  CSize size(16, 16);
  if (CKitToolBarImages* images = CKitToolBar::GetImages(); images != nullptr) {
    const CSize imageSize = images->GetImageSize();
    size.cx = std::min<int>(16, imageSize.cx);
    size.cy = std::min<int>(16, imageSize.cy);
  }
  m_rectDefaultImage.right = m_rectDefaultImage.left + size.cx;
  m_rectDefaultImage.bottom = m_rectDefaultImage.top + size.cy;

  EnableControls();
  // The base OnInitDialog has already run the data exchange with the texts still unset, so they
  // need this second transfer to reach the controls.
  UpdateData(FALSE);
  return TRUE;
}

void CButtonAppearanceDlg::RebuildImageList() {
  // The list must let go of the buttons before they are deleted, because it still calls each one
  // while removing it. If a button was selected, this also notifies the dialog and so resets the
  // selected image; a caller that wants a selection must make it afterwards.
  m_wndImageList.RemoveButtons();
  while (!m_lstImageButtons.IsEmpty()) delete m_lstImageButtons.RemoveHead();
  if (m_pUserImages != nullptr) {
    for (int i = m_nFirstUserImage; i < m_pUserImages->GetCount(); ++i) {
      auto* button = new CKitToolbarButton;
      button->SetImage(i);
      m_wndImageList.AddButton(button);
      m_lstImageButtons.AddTail(button);
    }
  }
  m_wndImageList.Invalidate();
}

// Derives the enabled state of the controls from the current choices. Call it after a change to
// m_bShowImage, m_bShowText or m_bUseUserImage.
void CButtonAppearanceDlg::EnableControls() {
  const BOOL locked = m_pEditedButton->IsLocked();
  const BOOL user = m_pUserImages != nullptr;
  const BOOL userImages = m_bShowImage && user && m_bUseUserImage && !locked;
  // The text of a user tool's menu item cannot be edited here.
  m_wndButtonTextEdit.EnableWindow(m_bShowText && !(m_bMenuItem && m_pUserTool != nullptr));
  m_wndImageList.EnableWindow(userImages);
  // userImages is true only with a user strip, so the pointer is not touched when it is null.
  m_wndNewImageButton.EnableWindow(userImages && !m_pUserImages->IsReadOnly());
  m_wndEditImageButton.EnableWindow(userImages && m_nSelectedImage >= 0 && !m_pUserImages->IsReadOnly());
  m_wndUserImageRadio.EnableWindow(m_bShowImage && user && !locked);
  m_wndDefaultImageRadio.EnableWindow(m_pUserTool != nullptr || (m_bShowImage && DefaultImage() >= 0 && !locked));
  // OnPaint leaves out a default image while images are off, so the picture has to follow the new
  // state.
  InvalidateRect(m_rectDefaultImage);
}

void CButtonAppearanceDlg::OnImageOnly() {
  m_bShowImage = TRUE;
  m_bShowText = FALSE;
  EnableControls();
}

void CButtonAppearanceDlg::OnTextOnly() {
  m_bShowImage = FALSE;
  m_bShowText = TRUE;
  EnableControls();
}

void CButtonAppearanceDlg::OnImageAndText() {
  m_bShowImage = TRUE;
  m_bShowText = TRUE;
  EnableControls();
}

void CButtonAppearanceDlg::OnUserImage() {
  // Switching to user images drops the earlier index. Until the user picks an image it stays -1,
  // and OnOK refuses that while the image is to be shown.
  m_nSelectedImage = -1;
  m_bUseUserImage = TRUE;
  m_wndDefaultImageRadio.SetCheck(BST_UNCHECKED);
  EnableControls();
  m_wndImageList.SelectButton(-1);
}

void CButtonAppearanceDlg::OnDefaultImage() {
  // OnOK does not read this index while the default image is in use; it works out the image
  // itself.
  m_nSelectedImage = m_pEditedButton->GetImageIndex();
  m_bUseUserImage = FALSE;
  m_wndUserImageRadio.SetCheck(BST_UNCHECKED);
  EnableControls();
}

// Runs for a user's click and for a selection made by code, and takes the index from the list. No
// selection gives -1 and disables Edit.
void CButtonAppearanceDlg::OnUserImages() {
  CKitToolbarButton* selected = m_wndImageList.GetSelectedButton();
  m_nSelectedImage = selected != nullptr ? selected->GetImageIndex() : -1;
  m_wndEditImageButton.EnableWindow(m_nSelectedImage >= 0 && CanEditUserImages());
}

void CButtonAppearanceDlg::OnPaint() {
  CPaintDC dc(this);
  // The picture has three sources, tried in this order: the user tool's icon, a locked button
  // drawing itself, and the command's default image in the shared strip.
  if (m_pUserTool != nullptr) {
    m_pUserTool->DrawToolIcon(&dc, m_rectDefaultImage);
    return;
  }
  if (m_pEditedButton->IsLocked()) {
    const BOOL showText = m_pEditedButton->m_bShowText;
    const BOOL showImage = m_pEditedButton->m_bShowImage;
    // The edited button is switched to image only for this one drawing. Both flags must be put
    // back, since the button is the live one and not a copy.
    m_pEditedButton->m_bShowText = FALSE;
    m_pEditedButton->m_bShowImage = TRUE;
    m_pEditedButton->OnDraw(&dc, m_rectDefaultImage, CKitToolBar::GetImages(), TRUE, FALSE, FALSE, FALSE, FALSE);
    m_pEditedButton->m_bShowText = showText;
    m_pEditedButton->m_bShowImage = showImage;
    return;
  }
  const int image = DefaultImage();
  if (image < 0 || !m_bShowImage) return;
  CKitToolBarImages* images = CKitToolBar::GetImages();
  CKitImageDrawState ds;
  if (!images->BeginDraw(ds, m_rectDefaultImage.Size())) return;
  images->DrawImage(&dc, m_rectDefaultImage.left, m_rectDefaultImage.top, image);
  images->EndDraw(ds);
}

void CButtonAppearanceDlg::ShowMessage(UINT uiStringId) {
  CKitLocalResource scope;
  CString text;
  text.LoadString(uiStringId);
  MessageBox(text, nullptr, MB_OK | MB_ICONSTOP);
}

BOOL CButtonAppearanceDlg::EditBitmap(CBitmap& bitmap, int nBitsPerPixel) {
  // A strip that has not learnt its depth yet (a user strip still empty)
  // lets the editor take the bitmap's own.
  if (nBitsPerPixel < 4) nBitsPerPixel = -1;
  // While a customization sheet is open, its virtual EditButtonImage runs the editor, so a derived
  // sheet can replace it.
  if (CKitToolbarCustomize* sheet = CKitToolbarCustomize::GetOpenSheet())
    return sheet->EditButtonImage(this, bitmap, nBitsPerPixel);
  CKitImageEditDlg editor(&bitmap, this, nBitsPerPixel);
  return editor.DoModal() == IDOK;
}

void CButtonAppearanceDlg::OnNewImage() {
  NV_ASSERT(m_pUserImages != nullptr, "New is enabled only with user images");
  if (m_pUserImages == nullptr) return;
  CKitLocalResource scope;
  try {
    CClientDC client(&m_wndImageList);
    CDC mem;
    mem.CreateCompatibleDC(&client);
    const CSize size = m_pUserImages->GetImageSize();
    CBitmap bitmap;
    // Made compatible with the window's DC, not with mem: a new memory DC holds a monochrome
    // bitmap, and one compatible with it would have no colours.
    if (!bitmap.CreateCompatibleBitmap(&client, size.cx, size.cy)) {
      ShowMessage(kNewImageFailedString);
      return;
    }
    {
      CBitmap* old = mem.SelectObject(&bitmap);
      mem.FillRect(CRect(CPoint(0, 0), size), &globalData.brBtnFace);
      // The bitmap must leave the DC before the editor gets it, as GDI lets a bitmap be selected
      // into only one DC at a time.
      mem.SelectObject(old);
    }
    if (!EditBitmap(bitmap, m_pUserImages->GetBitsPerPixel())) return;
    const int image = m_pUserImages->AddImage(static_cast<HBITMAP>(bitmap.GetSafeHandle()));
    if (image < 0) {
      ShowMessage(kNewImageFailedString);
      return;
    }
    RebuildImageList();
    // If AddImage answered 5, this selects the rebuilt button that carries image 5, and the list's
    // notice then sets m_nSelectedImage.
    m_wndImageList.SelectButton(image);
  } catch (CException* e) {
    // MFC exceptions caught by pointer must be released with Delete.
    e->Delete();
    ShowMessage(kInternalErrorString);
  }
}

void CButtonAppearanceDlg::OnEditImage() {
  NV_ASSERT(m_pUserImages != nullptr && m_nSelectedImage >= 0, "Edit is enabled only on a selected user image");
  if (m_pUserImages == nullptr || m_nSelectedImage < 0) return;
  try {
    CClientDC client(&m_wndImageList);
    CDC mem;
    mem.CreateCompatibleDC(&client);
    const CSize size = m_pUserImages->GetImageSize();
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(&client, size.cx, size.cy)) return;
    {
      // Light grey serves as both background and transparent colour while the image is copied out.
      // The strip's own colour is restored below because others may draw from the same strip.
      const COLORREF previous = m_pUserImages->SetTransparentColor(kLightGrey);
      CBitmap* old = mem.SelectObject(&bitmap);
      mem.FillSolidRect(CRect(CPoint(0, 0), size), kLightGrey);
      CKitImageDrawState ds;
      const BOOL prepared = m_pUserImages->BeginDraw(ds);
      if (prepared) {
        m_pUserImages->DrawImage(&mem, 0, 0, m_nSelectedImage);
        m_pUserImages->EndDraw(ds);
      }
      mem.SelectObject(old);
      m_pUserImages->SetTransparentColor(previous);
      // Leaves only after the bitmap is out of the DC and the transparent colour is restored.
      if (!prepared) return;
    }
    if (!EditBitmap(bitmap, m_pUserImages->GetBitsPerPixel())) return;
    m_pUserImages->UpdateImage(m_nSelectedImage, static_cast<HBITMAP>(bitmap.GetSafeHandle()));
    // The number and order of images are unchanged, so a repaint is enough and the selection
    // survives.
    m_wndImageList.Invalidate();
  } catch (CException* e) {
    e->Delete();
    ShowMessage(kInternalErrorString);
  }
}

void CButtonAppearanceDlg::OnOK() {
  CKitLocalResource scope;
  if (!UpdateData(TRUE)) return;
  int image = m_nSelectedImage;
  // A user tool's default is stored as image 0, another command's as its index in the shared
  // strip.
  if (!m_bUseUserImage) image = m_pUserTool != nullptr ? 0 : DefaultImage();

  // Both checks come before the first write, so a refused OK leaves the button as it was.
  if (m_bShowImage && image < 0) {
    ShowMessage(kSelectImageString);
    GotoDlgCtrl(&m_wndImageList);
    return;
  }
  if (m_bShowText && m_strButtonText.IsEmpty()) {
    ShowMessage(kEnterTextString);
    GotoDlgCtrl(&m_wndButtonTextEdit);
    return;
  }

  if (!m_pEditedButton->m_bTextUnderImage) m_pEditedButton->m_bShowText = m_bShowText;
  if (m_bMenuItem) {
    // With "text only" chosen, image may be negative here.
    CKitCommandManager::GetCommandManager()->EnableMenuItemImage(m_pEditedButton->m_nID, m_bShowImage, image);
  } else {
    m_pEditedButton->m_bShowImage = m_bShowImage;
  }
  m_pEditedButton->m_bUserImage = m_bUseUserImage;
  m_pEditedButton->SetImage(image);
  m_pEditedButton->m_strText = m_strButtonText;
  if (!m_strAccelText.IsEmpty()) m_pEditedButton->m_strText += "\t" + m_strAccelText;
  // UpdateData has already run, so the dialog is ended directly instead of through CDialog::OnOK,
  // which would repeat it.
  EndDialog(IDOK);
}
