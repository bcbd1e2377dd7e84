// The colour dialog: its pages kept in step, the eyedropper, copying.
#include "kitcolordialog.h"

#include <win/clipboard.h>
#include <win/commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitlocalres.h"

namespace {

// Lets the user pick one colour on two property pages, from the screen or in the system's own
// dialog, and leaves it in m_colorNew. A page's handler takes the colour from its own control,
// passes it to SetNewColor for the preview, then to SetPageOne or SetPageTwo so that the other
// page follows; those setters never call back, so a change runs through once. Writing the edit
// boxes raises change notifications, which m_bInUpdate on the Custom page holds off. The dialog
// owns the pages and lends its palette by pointer, so the palette must exist before the pages
// open. The eyedropper runs a message loop of its own, fed by an invisible window over the screen.
const UINT kRGBEdits[3] = {IDC_KITCOLOR_RED, IDC_KITCOLOR_GREEN, IDC_KITCOLOR_BLUE};
// The order H, L, S is the order in which OnHLSChanged takes the values out of its array.
const UINT kHLSEdits[3] = {IDC_KITCOLOR_H, IDC_KITCOLOR_L, IDC_KITCOLOR_S};

}  // namespace

// ------------------------------------------------------------------ the child sheet

IMPLEMENT_DYNAMIC(CPropertySheetCtrl, CPropertySheet)

BOOL CPropertySheetCtrl::LoadAccelerators(UINT nID) {
  m_hAccel = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nID));
  return m_hAccel != nullptr;
}

BOOL CPropertySheetCtrl::PreTranslateMessage(MSG* pMsg) {
  // The accelerator table comes first, and a key it translates goes no further. Without a loaded
  // table the sheet handles everything itself.
  if (m_hAccel && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CPropertySheet::PreTranslateMessage(pMsg);
}

// Stretches the tab control over the whole sheet and each page from its present top left corner to
// just inside the right and bottom edges. With a client width of 300 and an edge of 2, a page
// becomes 294 wide.
void CPropertySheetCtrl::ResizeControl() {
  CTabCtrl* tab = GetTabControl();
  if (!tab || !tab->GetSafeHwnd()) return;
  CRect client;
  GetClientRect(client);
  tab->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    // A property page has no window until it is first shown, so pages not yet opened are passed
    // over here and sized when the tab changes.
    if (!page || !page->GetSafeHwnd()) continue;
    CRect rect;
    page->GetWindowRect(rect);
    // The tab control was just moved to the sheet's origin, so a position relative to it also
    // serves as one relative to the sheet.
    tab->ScreenToClient(rect);
    page->SetWindowPos(nullptr, rect.left, rect.top, client.Width() - 3 * ::GetSystemMetrics(SM_CXEDGE),
                       client.Height() - rect.top - ::GetSystemMetrics(SM_CYEDGE), SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

LRESULT CPropertySheetCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base goes first: on a tab change it creates and shows the new page, and only then is there
  // a window for ResizeControl to fit.
  const LRESULT result = CPropertySheet::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE) ResizeControl();
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm && nm->code == TCN_SELCHANGE) ResizeControl();
  }
  return result;
}

// ------------------------------------------------------------------ Standard page

IMPLEMENT_DYNCREATE(CColorPage1, CPropertyPage)

BEGIN_MESSAGE_MAP(CColorPage1, CPropertyPage)
  ON_BN_CLICKED(IDC_KITCOLOR_HEX, OnHexClicked)
  ON_BN_CLICKED(IDC_KITCOLOR_GREY, OnGreyClicked)
  ON_BN_DOUBLECLICKED(IDC_KITCOLOR_HEX, OnDoubleClicked)
  ON_BN_DOUBLECLICKED(IDC_KITCOLOR_GREY, OnDoubleClicked)
END_MESSAGE_MAP()

void CColorPage1::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_KITCOLOR_HEX, m_wndHexPicker);
  DDX_Control(pDX, IDC_KITCOLOR_GREY, m_wndGreyPicker);
}

BOOL CColorPage1::OnInitDialog() {
  // The base call runs the data exchange that binds both pickers, so they can be set up only after
  // it. m_pDialog must be set before the page's window is made.
  CPropertyPage::OnInitDialog();
  m_wndHexPicker.SetPalette(m_pDialog->m_pPalette);
  m_wndHexPicker.SetType(CKitColorPickerCtrl::HEX);
  m_wndGreyPicker.SetPalette(m_pDialog->m_pPalette);
  m_wndGreyPicker.SetType(CKitColorPickerCtrl::HEX_GREYSCALE);
  return TRUE;
}

// The clicked picker already shows the colour, so only the preview, the Custom page and the grey
// row are told.
void CColorPage1::OnHexClicked() {
  const COLORREF c = m_wndHexPicker.GetColor();
  m_pDialog->SetNewColor(c);
  m_pDialog->SetPageTwo(GetRValue(c), GetGValue(c), GetBValue(c));
  m_wndGreyPicker.SetRGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Sends one level as all three channels: a lightness of 0.5 gives 127.5, rounded to 128, and so
// RGB(128, 128, 128).
void CColorPage1::OnGreyClicked() {
  // Every cell of the row is grey: its lightness gives the level. Rounded,
  // so that a level survives the trip through the fraction.
  const BYTE level = static_cast<BYTE>(std::lround(m_wndGreyPicker.GetLuminance() * 255));
  m_pDialog->SetNewColor(RGB(level, level, level));
  m_pDialog->SetPageTwo(level, level, level);
  m_wndHexPicker.SetRGB(level, level, level);
}

// Reads no cell itself: the dialog closes with whatever m_colorNew holds by then.
void CColorPage1::OnDoubleClicked() { m_pDialog->EndDialog(IDOK); }

// ------------------------------------------------------------------ Custom page

IMPLEMENT_DYNCREATE(CColorPage2, CPropertyPage)

BEGIN_MESSAGE_MAP(CColorPage2, CPropertyPage)
  ON_EN_CHANGE(IDC_KITCOLOR_RED, OnRGBChanged)
  ON_EN_CHANGE(IDC_KITCOLOR_GREEN, OnRGBChanged)
  ON_EN_CHANGE(IDC_KITCOLOR_BLUE, OnRGBChanged)
  ON_EN_CHANGE(IDC_KITCOLOR_H, OnHLSChanged)
  ON_EN_CHANGE(IDC_KITCOLOR_L, OnHLSChanged)
  ON_EN_CHANGE(IDC_KITCOLOR_S, OnHLSChanged)
  ON_BN_CLICKED(IDC_KITCOLOR_LUM, OnLumClicked)
  ON_BN_CLICKED(IDC_KITCOLOR_PLANE, OnPlaneClicked)
  ON_BN_DOUBLECLICKED(IDC_KITCOLOR_PLANE, OnPlaneDoubleClicked)
END_MESSAGE_MAP()

UINT CColorPage2::ToEdit(double fraction) {
  // Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes 255.
  const double v = std::floor(fraction * 255 + 0.5);
  // The limits are tested on the double, before the cast, because converting a negative or too
  // large double to UINT is undefined.
  return v >= 256 ? 255 : v <= 0 ? 0 : static_cast<UINT>(v);
}

// The inverse of ToEdit: a value shown reads back as the fraction it came
// from, so showing and reading again keeps every value 0..255.
double CColorPage2::FromEdit(UINT value) { return std::min(1.0, value / 255.0); }

void CColorPage2::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_KITCOLOR_PLANE, m_wndColorPicker);
  DDX_Control(pDX, IDC_KITCOLOR_LUM, m_wndLum);
  DDX_Text(pDX, IDC_KITCOLOR_RED, m_r);
  DDX_Text(pDX, IDC_KITCOLOR_BLUE, m_b);
  DDX_Text(pDX, IDC_KITCOLOR_GREEN, m_g);
  DDX_Text(pDX, IDC_KITCOLOR_L, m_l);
  DDX_Text(pDX, IDC_KITCOLOR_H, m_h);
  DDX_Text(pDX, IDC_KITCOLOR_S, m_s);
}

BOOL CColorPage2::OnInitDialog() {
  // The base call writes the six edits for the first time, and each write notifies as if the user
  // had typed. The flag keeps the change handlers out of it.
  m_bInUpdate = TRUE;
  CPropertyPage::OnInitDialog();
  m_bInUpdate = FALSE;
  m_wndColorPicker.SetPalette(m_pDialog->m_pPalette);
  m_wndColorPicker.SetType(CKitColorPickerCtrl::PICKER);
  m_wndLum.SetPalette(m_pDialog->m_pPalette);
  m_wndLum.SetType(CKitColorPickerCtrl::LUMINANCE);
  double h, l, s;
  // The plane may have been given its colour by SetRGB before this page had a window, so the bar
  // starts from what the plane holds.
  m_wndColorPicker.GetHLS(&h, &l, &s);
  m_wndLum.SetHLS(h, l, s);
  m_wndLum.SetLuminanceBarWidth(14);
  // Relies on the six spin buttons having consecutive ids. One that is missing from the template
  // is skipped.
  for (UINT id = IDC_KITCOLOR_SPIN_FIRST; id < IDC_KITCOLOR_SPIN_FIRST + 6; ++id)
    if (HWND spin = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::SendMessage(spin, UDM_SETRANGE32, 0, 255);
  // From here on the edit handlers act on input; until now they returned at once.
  m_bIsReady = TRUE;
  return TRUE;
}

void CColorPage2::ShowFields() {
  // Before the page has a window the values just stay in the fields, and the first data exchange
  // in OnInitDialog shows them.
  if (!GetSafeHwnd()) return;
  // The old flag is put back rather than cleared, so a call made inside an update does not end
  // that update's protection early.
  const BOOL was = m_bInUpdate;
  m_bInUpdate = TRUE;
  UpdateData(FALSE);
  m_bInUpdate = was;
}

// Takes a colour chosen elsewhere and shows it in the plane, the bar and all six boxes. It tells
// neither the dialog nor page one, so the caller has to.
void CColorPage2::SetRGB(BYTE red, BYTE green, BYTE blue) {
  double h, s, l;
  // RGBToHLS hands back hue, saturation, lightness, while the pickers' SetHLS takes hue,
  // lightness, saturation. All are doubles, so a swapped pair would compile without a word.
  CKitDrawManager::RGBToHLS(RGB(red, green, blue), &h, &s, &l);
  m_wndColorPicker.SetHLS(h, l, s);
  m_wndLum.SetHLS(h, l, s);
  m_r = red;
  m_g = green;
  m_b = blue;
  m_h = ToEdit(h);
  m_l = ToEdit(l);
  m_s = ToEdit(s);
  ShowFields();
}

// Reads the boxes directly instead of through UpdateData(TRUE), which would put up a message box
// for an empty field. On FALSE the array may be only partly filled and must not be used.
BOOL CColorPage2::ReadEdits(const UINT (&ids)[3], UINT (&values)[3]) const {
  for (int i = 0; i < 3; ++i) {
    BOOL ok = FALSE;
    values[i] = ::GetDlgItemInt(m_hWnd, static_cast<int>(ids[i]), &ok, FALSE);
    if (!ok) return FALSE;
  }
  return TRUE;
}

void CColorPage2::OnRGBChanged() {
  UINT v[3];
  // An empty box leaves everything as it was, so the user can clear a number and type another
  // without the colour jumping in between.
  if (m_bInUpdate || !m_bIsReady || !ReadEdits(kRGBEdits, v)) return;
  m_bInUpdate = TRUE;
  // Typing 300 sets this, m_r becomes 255 and the box is rewritten. Otherwise only the three boxes
  // of the other group are written, which leaves the one being typed in alone.
  const bool clamped = v[0] > 254 || v[1] > 254 || v[2] > 254;
  m_r = static_cast<int>(std::min(v[0], 255u));
  m_g = static_cast<int>(std::min(v[1], 255u));
  m_b = static_cast<int>(std::min(v[2], 255u));
  const COLORREF c = RGB(m_r, m_g, m_b);
  m_pDialog->SetNewColor(c);
  m_pDialog->SetPageOne(static_cast<BYTE>(m_r), static_cast<BYTE>(m_g), static_cast<BYTE>(m_b));
  double h, s, l;
  CKitDrawManager::RGBToHLS(c, &h, &s, &l);
  m_h = ToEdit(h);
  m_l = ToEdit(l);
  m_s = ToEdit(s);
  m_wndColorPicker.SetHLS(h, l, s);
  m_wndLum.SetHLS(h, l, s);
  // A value beyond the range is shown as its limit.
  if (clamped) UpdateData(FALSE);
  else {
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_H, m_h, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_L, m_l, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_S, m_s, FALSE);
  }
  // Each path past the guard has to reach this line: with the flag left set, later typing would be
  // ignored.
  m_bInUpdate = FALSE;
}

// The mirror of OnRGBChanged: the typed values lead, and red, green and blue are worked out from
// them.
void CColorPage2::OnHLSChanged() {
  UINT v[3];
  if (m_bInUpdate || !m_bIsReady || !ReadEdits(kHLSEdits, v)) return;
  m_bInUpdate = TRUE;
  const bool clamped = v[0] > 254 || v[1] > 254 || v[2] > 254;
  m_h = std::min(v[0], 255u);
  m_l = std::min(v[1], 255u);
  m_s = std::min(v[2], 255u);
  // A typed 128 becomes 128 / 255, about 0.502. The pickers get these fractions rather than the
  // rounded RGB colour, since a grey has no hue and going through RGB would lose the one typed.
  const double h = FromEdit(m_h), l = FromEdit(m_l), s = FromEdit(m_s);
  const COLORREF c = CKitDrawManager::HLSToRGB(h, l, s);
  m_r = GetRValue(c);
  m_g = GetGValue(c);
  m_b = GetBValue(c);
  m_pDialog->SetNewColor(c);
  m_pDialog->SetPageOne(GetRValue(c), GetGValue(c), GetBValue(c));
  m_wndColorPicker.SetHLS(h, l, s);
  m_wndLum.SetHLS(h, l, s);
  if (clamped) UpdateData(FALSE);
  else {
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_RED, m_r, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_GREEN, m_g, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_KITCOLOR_BLUE, m_b, FALSE);
  }
  m_bInUpdate = FALSE;
}

// Joins the bar's lightness with the hue and saturation of the plane, then reads the result back
// from the plane so that boxes, preview and page one share one set of values.
void CColorPage2::OnLumClicked() {
  m_bInUpdate = TRUE;
  m_wndColorPicker.SetLuminance(m_wndLum.GetLuminance());
  double h, l, s;
  m_wndColorPicker.GetHLS(&h, &l, &s);
  m_h = ToEdit(h);
  m_l = ToEdit(l);
  m_s = ToEdit(s);
  const COLORREF c = CKitDrawManager::HLSToRGB(h, l, s);
  m_pDialog->SetNewColor(c);
  m_r = GetRValue(c);
  m_g = GetGValue(c);
  m_b = GetBValue(c);
  UpdateData(FALSE);
  m_pDialog->SetPageOne(GetRValue(c), GetGValue(c), GetBValue(c));
  m_bInUpdate = FALSE;
}

// The plane leads here. The flag is held over UpdateData, which rewrites all six boxes and would
// otherwise set off both edit handlers.
void CColorPage2::OnPlaneClicked() {
  m_bInUpdate = TRUE;
  const COLORREF plane = m_wndColorPicker.GetColor();
  m_r = GetRValue(plane);
  m_g = GetGValue(plane);
  m_b = GetBValue(plane);
  double h, l, s;
  m_wndColorPicker.GetHLS(&h, &l, &s);
  m_wndLum.SetHLS(h, -1, s);
  m_h = ToEdit(h);
  m_l = ToEdit(l);
  m_s = ToEdit(s);
  UpdateData(FALSE);
  m_pDialog->SetNewColor(CKitDrawManager::HLSToRGB(h, l, s));
  m_pDialog->SetPageOne(GetRValue(plane), GetGValue(plane), GetBValue(plane));
  m_bInUpdate = FALSE;
}

void CColorPage2::OnPlaneDoubleClicked() { m_pDialog->EndDialog(IDOK); }

// ------------------------------------------------------------------ the screen window

BEGIN_MESSAGE_MAP(CScreenWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CScreenWnd::Create(CKitColorDialog* pColorDlg) {
  // Kept for the mouse handlers, which pass everything on to the dialog. The dialog must outlive
  // this window.
  m_pColorDlg = pColorDlg;
  CRect rect;
  CWnd::GetDesktopWindow()->GetWindowRect(rect);
  const CString cls = AfxRegisterWndClass(CS_SAVEBITS, pColorDlg->m_hcurEyedropper, nullptr, nullptr);
  // The platform composes every window it shows, so a window that never
  // paints would hide the screen under an empty surface: this one is fully
  // see-through and the eyedropper reads what lies under it.
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TOOLWINDOW, cls, "", WS_POPUP | WS_VISIBLE, rect, nullptr, 0))
    return FALSE;
  ::SetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_ALPHA);
  return TRUE;
}

void CScreenWnd::OnMouseMove(UINT nFlags, CPoint point) {
  // The dialog expects its own client coordinates. A point left of or above it is negative, and
  // survives because MFC reads the packed words as signed.
  MapWindowPoints(m_pColorDlg, &point, 1);
  m_pColorDlg->SendMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

// The dialog's handler clears m_bPickerMode, which ends the loop in OnColorSelect. That loop
// destroys this window afterwards, so it is never deleted inside its own handler.
void CScreenWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  MapWindowPoints(m_pColorDlg, &point, 1);
  m_pColorDlg->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

// ------------------------------------------------------------------ the dialog

IMPLEMENT_DYNAMIC(CKitColorDialog, CKitDialog)

BEGIN_MESSAGE_MAP(CKitColorDialog, CKitDialog)
  ON_BN_CLICKED(IDC_KITCOLOR_SELECT, OnColorSelect)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETCURSOR()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKitColorDialog::CKitColorDialog(COLORREF clrInit, DWORD, CWnd* pParentWnd, HPALETTE hPal)
    : CKitDialog(IDD_KITCOLOR_DIALOG, pParentWnd), m_colorCurrentDlg(clrInit), m_colorNew(clrInit) {
  m_bLocalResources = TRUE;
  // A palette from the caller is only borrowed: it is wrapped in a member, and m_bOwnPalette is
  // not set for it.
  if (hPal) {
    m_palBorrowed.Attach(hPal);
    m_pPalette = &m_palBorrowed;
  }
}

CKitColorDialog::~CKitColorDialog() {
  DeletePalette();
  // Detaching keeps the CPalette destructor from deleting a handle that belongs to the caller.
  if (m_palBorrowed.GetSafeHandle()) m_palBorrowed.Detach();
  delete m_pPageStandard;
  delete m_pPageCustom;
}

// Deletes only a palette made by RebuildPalette. Clearing the pointer and the flag makes a second
// call harmless, as when the destructor follows OnDestroy.
void CKitColorDialog::DeletePalette() {
  if (m_bOwnPalette) {
    delete m_pPalette;
    m_pPalette = nullptr;
    m_bOwnPalette = FALSE;
  }
}

void CKitColorDialog::RebuildPalette() {
  // The pickers were given a pointer to the old palette, so after a rebuild they need the new one
  // through SetPalette, as OnSysColorChange does. If creation fails, m_pPalette stays null.
  DeletePalette();
  // The surfaces are true colour and hold no system palette: the palette is
  // the default entries followed by a colour cube and a grey ramp, 256 in all.
  struct {
    LOGPALETTE head;
    // LOGPALETTE already ends in one entry, so 255 more behind it make 256 in one run.
    PALETTEENTRY more[255];
  } pal{};
  pal.head.palVersion = 0x300;
  PALETTEENTRY* e = pal.head.palPalEntry;
  // The count returned is where the cube begins. With 20 default entries and 6 * 6 * 6 = 216 cube
  // colours, 20 slots are left for greys. The steps of 51 run from 0 to 255.
  int n = static_cast<int>(::GetPaletteEntries(static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), 0, 20, e));
  for (int r = 0; r < 6 && n < 256; ++r)
    for (int g = 0; g < 6 && n < 256; ++g)
      for (int b = 0; b < 6 && n < 256; ++b) e[n++] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0};
  for (int i = 0; n < 256; ++i) {
    // The remainder keeps the level within 8..255, so it fits a byte however many slots are left:
    // i = 0 gives 8, i = 19 gives 198, and i = 25 wraps to 10.
    const BYTE level = static_cast<BYTE>(8 + (i * 10) % 248);
    e[n++] = {level, level, level, 0};
  }
  pal.head.palNumEntries = 256;
  auto* palette = new CPalette;
  if (!palette->CreatePalette(&pal.head)) {
    delete palette;
    return;
  }
  m_pPalette = palette;
  m_bOwnPalette = TRUE;
}

// Starts from the current colour, leaves the answer in m_colorNew, and returns a result that the
// callers hand to EndDialog as this dialog's own.
INT_PTR CKitColorDialog::RunStandardDialog() {
  CColorDialog dlg(m_colorCurrentDlg, CC_FULLOPEN | CC_ANYCOLOR, m_pParentWnd);
  const INT_PTR result = dlg.DoModal();
  m_colorNew = dlg.GetColor();
  return result;
}

void CKitColorDialog::DoDataExchange(CDataExchange* pDX) {
  CKitDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_KITCOLOR_SELECT, m_btnColorSelect);
  DDX_Control(pDX, IDC_KITCOLOR_PLACEHOLDER, m_wndPlaceholder);
  DDX_Control(pDX, IDC_KITCOLOR_PREVIEW, m_wndPreview);
}

BOOL CKitColorDialog::OnInitDialog() {
  CKitLocalResource scope;
  CKitDialog::OnInitDialog();
  // Mirroring is set before the sheet is created, because a child window takes its layout
  // direction from its parent at creation.
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && (main->GetExStyle() & WS_EX_LAYOUTRTL))
    ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  // Below 8 bits per pixel the system's dialog runs right here and this one ends with its result.
  // The pages are never made, so their pointers stay null.
  if (globalData.nBitsPerPixel < 8) {
    EndDialog(static_cast<int>(RunStandardDialog()));
    return TRUE;
  }
  if (!m_pPalette) RebuildPalette();

  m_wndPreview.SetType(CKitColorPickerCtrl::CURRENT);
  m_wndPreview.SetPalette(m_pPalette);
  m_wndPreview.SetCurrentColor(m_colorCurrentDlg);
  m_wndPreview.SetColor(m_colorNew);

  m_pPropSheet = new CPropertySheetCtrl("", this, 0);
  m_pPageStandard = new CColorPage1;
  // The pages read the palette through m_pDialog in their own OnInitDialog, so it has to be set
  // before Create brings up the first page.
  m_pPageStandard->m_pDialog = this;
  m_pPageCustom = new CColorPage2;
  m_pPageCustom->m_pDialog = this;
  m_pPropSheet->AddPage(m_pPageStandard);
  m_pPropSheet->AddPage(m_pPageCustom);
  if (m_pPropSheet->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT)) {
    CRect rect;
    // The placeholder control only marks in the template where the sheet goes.
    m_wndPlaceholder.GetWindowRect(rect);
    ScreenToClient(rect);
    m_pPropSheet->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOACTIVATE | SWP_NOZORDER);
    m_pPropSheet->ResizeControl();
  } else {
    // Without its window the sheet is the dialog's to delete; the dialog
    // stays up without pages.
    delete m_pPropSheet;
    m_pPropSheet = nullptr;
  }

  // Both pages take the starting colour, including one whose window is not yet made: its fields
  // hold the values until then.
  SetPageOne(GetRValue(m_colorCurrentDlg), GetGValue(m_colorCurrentDlg), GetBValue(m_colorCurrentDlg));
  SetPageTwo(GetRValue(m_colorCurrentDlg), GetGValue(m_colorCurrentDlg), GetBValue(m_colorCurrentDlg));
  m_btnColorSelect.SetImage(IDB_KITCOLOR_EYEDROPPER);
  m_hcurEyedropper = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(IDC_KITCOLOR_EYEDROPPER_CURSOR));
  return TRUE;
}

void CKitColorDialog::SetNewColor(COLORREF rgb) {
  m_colorNew = rgb;
  // Only the preview is brought down to the nearest palette colour; m_colorNew keeps the exact
  // value for the caller.
  const COLORREF shown = (globalData.nBitsPerPixel <= 8 && m_pPalette) ? KitNearestPaletteColor(m_pPalette, rgb) : rgb;
  m_wndPreview.SetColor(shown);
  // Painted at once rather than at the next idle moment, so the preview keeps up with the moving
  // eyedropper.
  if (m_wndPreview.GetSafeHwnd()) m_wndPreview.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CKitColorDialog::SetPageOne(BYTE red, BYTE green, BYTE blue) {
  // The page is null before OnInitDialog makes it, and stays null when the system's dialog took
  // over.
  if (!m_pPageStandard) return;
  m_pPageStandard->m_wndHexPicker.SetRGB(red, green, blue);
  m_pPageStandard->m_wndGreyPicker.SetRGB(red, green, blue);
}

void CKitColorDialog::SetPageTwo(BYTE red, BYTE green, BYTE blue) {
  if (m_pPageCustom) m_pPageCustom->SetRGB(red, green, blue);
}

CString CKitColorDialog::ColorText(COLORREF rgb) {
  CString text;
  text.Format("RGB (%d, %d, %d)", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
  return text;
}

BOOL CKitColorDialog::PreTranslateMessage(MSG* pMsg) {
  // Ctrl+C or Ctrl+Insert copies the new colour as text. The clipboard is opened last in the test,
  // so other keys never touch it.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == 'C' || pMsg->wParam == VK_INSERT) &&
      ::GetKeyState(VK_CONTROL) < 0 && OpenClipboard()) {
    ::EmptyClipboard();
    const CString text = ColorText(m_colorNew);
    // CF_TEXT needs the closing zero: "RGB (0, 0, 0)" has 13 characters and takes 14 bytes. Once
    // set, the block belongs to the clipboard and is not freed here.
    const size_t size = static_cast<size_t>(text.GetLength()) + 1;
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size)) {
      std::memcpy(::GlobalLock(block), static_cast<LPCSTR>(text), size);
      ::GlobalUnlock(block);
      ::SetClipboardData(CF_TEXT, block);
    }
    ::CloseClipboard();
  }
  // The key is not used up: it still goes on to the base.
  return CKitDialog::PreTranslateMessage(pMsg);
}

// Picks a colour from the screen and returns only when picking is over. While its loop runs,
// OnMouseMove updates the colour, and a click, Enter or Escape clears m_bPickerMode.
void CKitColorDialog::OnColorSelect() {
  if (m_bPickerMode) return;
  m_bPickerMode = TRUE;
  if (m_hcurEyedropper) ::SetCursor(m_hcurEyedropper);
  auto* screen = new CScreenWnd;
  if (!screen->Create(this)) {
    delete screen;
    m_bPickerMode = FALSE;
    return;
  }
  SetForegroundWindow();
  BringWindowToTop();
  // With the capture, mouse messages come to the dialog wherever the pointer is over this thread's
  // windows.
  SetCapture();
  // Moving the mouse overwrites m_colorNew, so Escape needs the colour from before.
  const COLORREF saved = m_colorNew;
  CWinThread* thread = AfxGetThread();
  while (m_bPickerMode) {
    MSG msg;
    if (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::WaitMessage();
      continue;
    }
    // The quit message was taken off the queue here, so it is posted again for the outer loop to
    // see.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Key presses stop here while picking; otherwise Enter or Escape would also reach the dialog
    // and could close it.
    if (msg.message == WM_KEYDOWN) {
      if (msg.wParam == VK_RETURN) {
        m_bPickerMode = FALSE;
      } else if (msg.wParam == VK_ESCAPE) {
        SetNewColor(saved);
        m_bPickerMode = FALSE;
      }
      continue;
    }
    if (!thread || !thread->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (thread) thread->OnIdle(0);
  }
  // Leaving through WM_QUIT gets here with the flag still set.
  m_bPickerMode = FALSE;
  if (GetCapture() == this) ::ReleaseCapture();
  screen->DestroyWindow();
  delete screen;
}

void CKitColorDialog::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bPickerMode) {
    // The pixel is read from the screen's device context, so the cursor's screen position is used
    // and not the client point passed in.
    CPoint at;
    ::GetCursorPos(&at);
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, at.x, at.y);
    ::ReleaseDC(nullptr, screen);
    // GetPixel gives CLR_INVALID when it cannot read the spot; the last good colour then stays.
    if (c != CLR_INVALID) SetNewColor(c);
  }
  CKitDialog::OnMouseMove(nFlags, point);
}

// Ends a pick and brings both pages to the colour, since moving the mouse changed only the
// preview. An ordinary click on the dialog comes here too and just shows m_colorNew again.
void CKitColorDialog::OnLButtonDown(UINT nFlags, CPoint point) {
  m_bPickerMode = FALSE;
  SetPageOne(GetRValue(m_colorNew), GetGValue(m_colorNew), GetBValue(m_colorNew));
  SetPageTwo(GetRValue(m_colorNew), GetGValue(m_colorNew), GetBValue(m_colorNew));
  CKitDialog::OnLButtonDown(nFlags, point);
}

BOOL CKitColorDialog::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // While picking, the cursor is set here and TRUE returned, so that the default handling does not
  // put the arrow back.
  if (m_bPickerMode && m_hcurEyedropper) {
    ::SetCursor(m_hcurEyedropper);
    return TRUE;
  }
  return CKitDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CKitColorDialog::OnSysColorChange() {
  Default();
  globalData.UpdateSysColors();
  // A borrowed palette is the caller's to renew, so nothing is rebuilt for it.
  if (!m_bOwnPalette) return;
  if (globalData.nBitsPerPixel > 7) {
    RebuildPalette();
    // Every picker draws with the new palette.
    m_wndPreview.SetPalette(m_pPalette);
    if (m_pPageStandard) {
      m_pPageStandard->m_wndHexPicker.SetPalette(m_pPalette);
      m_pPageStandard->m_wndGreyPicker.SetPalette(m_pPalette);
    }
    if (m_pPageCustom) {
      m_pPageCustom->m_wndColorPicker.SetPalette(m_pPalette);
      m_pPageCustom->m_wndLum.SetPalette(m_pPalette);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return;
  }
  // The display has dropped below 8 bits per pixel, so the system's dialog takes over as it does
  // in OnInitDialog.
  ShowWindow(SW_HIDE);
  EndDialog(static_cast<int>(RunStandardDialog()));
}

void CKitColorDialog::OnDestroy() {
  DeletePalette();
  CKitDialog::OnDestroy();
}
