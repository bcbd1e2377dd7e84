// The "Button" class: push and default push buttons, check boxes (two and
// three states, automatic or not), radio buttons, group boxes, owner-drawn
// and push-like buttons.
#include <algorithm>

#include "controls_internal.h"
#include "message_map.h"

namespace nv::controls {

namespace {

// Per-window state, handed to each handler as s. A press has two independent sources: tracking
// marks the mouse and spaceDown marks the keyboard, while pushed is only how the button looks. A
// click needs its source flag and pushed together at release.
struct ButtonState {
  // Holds BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (0 to 2). OnSetCheck is the one place
  // that writes it, so the clamp, the tab stop and the repaint stay in step with it.
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed (mouse or Space held, BM_SETSTATE)
  bool focus = false;
  bool hot = false;
  bool tracking = false;  // the left button went down on us
  bool spaceDown = false;
  // The handle from WM_SETFONT, null until one arrives. Nothing here deletes it or the image
  // below, so both stay the caller's to free.
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// The button type is a number in the low style bits, not a set of flags, so it must be masked out
// and compared for equality. Testing a type with & would match unrelated types.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The highest check value a type accepts; OnSetCheck clamps to it.
UINT MaxCheck(UINT t) { return (t == BS_3STATE || t == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED; }

// Repaints in the normal order (parent first): a button drawn at once could be
// covered by a parent that paints later without WS_CLIPCHILDREN.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Unchecks the other automatic radio buttons of the button's group.
void UncheckGroup(HWND hwnd) {
  // The group is found by walking siblings, so without a parent there is nothing to walk.
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // The group starts at the nearest earlier sibling with WS_GROUP (or the
  // first child) and runs up to the next sibling with WS_GROUP.
  HWND start = hwnd;
  // If the button itself carries WS_GROUP the walk ends at once and it is the group's start. For
  // siblings A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, start moves from C to B to A; the
  // loop below then visits A and B, skips C and stops at D.
  while (!(StyleOf(start) & WS_GROUP)) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (!prev) break;
    start = prev;
  }
  for (HWND c = start; c; c = GetWindow(c, GW_HWNDNEXT)) {
    // The start may carry WS_GROUP itself, so only a later sibling with that style ends the group.
    if (c != start && (StyleOf(c) & WS_GROUP)) break;
    if (c == hwnd) continue;
    char cls[16];
    // Other control classes may sit in the same group, and their low style bits mean something
    // else, so the class is checked before the type. A longer class name cut to 15 characters
    // still cannot equal "Button".
    if (GetClassName(c, cls, sizeof cls) <= 0 || CompareNoCase(cls, WC_BUTTON) != 0) continue;
    if (TypeOf(StyleOf(c)) != BS_AUTORADIOBUTTON) continue;
    // Going through BM_SETCHECK also takes WS_TABSTOP off the button that loses its check.
    if (SendMessage(c, BM_GETCHECK, 0, 0) != BST_UNCHECKED) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// What a completed click does: automatic buttons change their check, then
// the parent hears BN_CLICKED.
void Clicked(HWND hwnd, ButtonState* s) {
  // The check is changed by sending BM_SETCHECK to the window itself instead of writing s->check,
  // so a subclass procedure sees the change and OnSetCheck does the clamping and repainting. Types
  // without a case here, such as BS_CHECKBOX, keep their check and leave it to the parent to
  // change.
  UINT t = TypeOf(StyleOf(hwnd));
  switch (t) {
    case BS_AUTOCHECKBOX:
      SendMessage(hwnd, BM_SETCHECK, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(hwnd);
      break;
  }
  // Comes last, so a parent that asks for the check while handling BN_CLICKED gets the new value,
  // with the rest of the radio group already cleared.
  Notify(hwnd, BN_CLICKED);
}

// Translates BS_ alignment into DrawText flags. BS_CENTER is BS_LEFT and BS_RIGHT together, and
// BS_VCENTER is BS_TOP and BS_BOTTOM together, so each serves as the mask for its pair. With no
// horizontal style set, push buttons centre their label and the others align it left.
UINT TextFormat(DWORD style, bool push) {
  UINT f = 0;
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= push ? DT_CENTER : DT_LEFT; break;
  }
  if (style & BS_MULTILINE) {
    f |= DT_WORDBREAK;
  } else {
    // DrawText honours its bottom and centre flags only together with DT_SINGLELINE, so they are
    // set only in this branch.
    f |= DT_SINGLELINE;
    switch (style & BS_VCENTER) {
      case BS_TOP: f |= DT_TOP; break;
      case BS_BOTTOM: f |= DT_BOTTOM; break;
      default: f |= DT_VCENTER; break;
    }
  }
  return f;
}

// The label (text or image) inside rect; returns the rectangle it took.
RECT DrawLabel(HWND hwnd, ButtonState* s, HDC hdc, RECT rect, UINT format, bool enabled) {
  DWORD style = StyleOf(hwnd);
  RECT used = rect;
  // A button with an image style but no image yet falls through and shows its text.
  if ((style & (BS_BITMAP | BS_ICON)) && s->image) {
    int w = 0, h = 0;
    if (s->imageType == IMAGE_ICON) {
      // The system icon size stands in when the icon's own size can't be read, for instance for a
      // monochrome icon, which has no colour bitmap.
      w = GetSystemMetrics(SM_CXICON);
      h = GetSystemMetrics(SM_CYICON);
      ICONINFO ii{};
      if (GetIconInfo(static_cast<HICON>(s->image), &ii)) {
        BITMAP bm{};
        if (ii.hbmColor && GetObject(ii.hbmColor, sizeof bm, &bm)) {
          w = bm.bmWidth;
          h = bm.bmHeight;
        }
        // GetIconInfo creates both bitmaps for the caller, so they must be deleted here or each
        // repaint would leak them.
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
      }
    } else {
      BITMAP bm{};
      if (GetObject(s->image, sizeof bm, &bm)) {
        w = bm.bmWidth;
        h = bm.bmHeight;
      }
    }
    int x = rect.left + ((rect.right - rect.left) - w) / 2;
    int y = rect.top + ((rect.bottom - rect.top) - h) / 2;
    UINT flags = (s->imageType == IMAGE_ICON ? DST_ICON : DST_BITMAP) | (enabled ? DSS_NORMAL : DSS_DISABLED);
    DrawState(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(s->image), 0, x, y, w, h, flags);
    used = RECT{x, y, x + w, y + h};
    return used;
  }
  std::string text = WindowText(hwnd);
  // An empty rectangle tells PaintCheck that there is no label to put a focus rectangle around.
  if (text.empty()) return RECT{rect.left, rect.top, rect.left, rect.top};
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  SetBkMode(hdc, TRANSPARENT);
  // DT_CALCRECT overwrites the rectangle it measures, so it works on a copy. The copy starts with
  // the real width because that is where DT_WORDBREAK wraps.
  RECT calc = rect;
  DrawText(hdc, text.c_str(), -1, &calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  int w = calc.right - calc.left, h = calc.bottom - calc.top;
  // Place the measured box as the format asks, for the focus rectangle.
  int x = (format & DT_CENTER) ? rect.left + ((rect.right - rect.left) - w) / 2
          : (format & DT_RIGHT) ? rect.right - w
                                : rect.left;
  int y = (format & DT_VCENTER) ? rect.top + ((rect.bottom - rect.top) - h) / 2
          : (format & DT_BOTTOM) ? rect.bottom - h
                                 : rect.top;
  used = RECT{x, y, x + w, y + h};
  RECT draw = rect;
  // Single-line text is aligned by DrawText within the full rectangle. Wrapped text gets the
  // measured band instead, so that it lands where the returned rectangle says it is.
  if (!(format & DT_SINGLELINE)) {
    draw.top = y;
    draw.bottom = y + h;
  }
  if (enabled) {
    DrawText(hdc, text.c_str(), -1, &draw, format);
  } else {
    // The classic engraved look: a light copy one pixel down and right, then grey.
    COLORREF prev = SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = draw;
    OffsetRect(&shifted, 1, 1);
    DrawText(hdc, text.c_str(), -1, &shifted, format);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), -1, &draw, format);
    SetTextColor(hdc, prev);
  }
  // The DC belongs to the caller, so its previous font goes back in before returning.
  SelectObject(hdc, old);
  return used;
}

// Draws the push button look, also for push-like check boxes and radio buttons. Each layer works
// inward from the last: default frame, face, label, focus rectangle.
void PaintPush(HWND hwnd, ButtonState* s, HDC hdc, RECT r, bool pushed, bool isDefault, bool enabled) {
  HBRUSH bg = ControlBrush(hwnd, hdc, WM_CTLCOLORBTN);
  (void)bg;
  // The default frame takes one pixel on each side and the face shrinks to fit: a 100 by 30 button
  // keeps a 98 by 28 face.
  if (isDefault) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  RECT face = r;
  if (pushed) {
    FrameRect(hdc, &face, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&face, -1, -1);
    FillRect(hdc, &face, GetSysColorBrush(COLOR_3DFACE));
  } else {
    DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  RECT label = r;
  InflateRect(&label, -4, -3);
  // The label moves one pixel right and down with the press.
  if (pushed) OffsetRect(&label, 1, 1);
  // Set after ControlBrush, so this colour wins over any text colour chosen during that call.
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  DrawLabel(hwnd, s, hdc, label, TextFormat(StyleOf(hwnd), true), enabled);
  if (s->focus && ShowFocusCues(hwnd)) {
    RECT f = r;
    InflateRect(&f, -4, -4);
    DrawFocusRect(hdc, &f);
  }
}

void PaintCheck(HWND hwnd, ButtonState* s, HDC hdc, RECT r, bool enabled) {
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  HBRUSH bg = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  // OnEraseBkgnd reports the background as done without drawing, so the area behind the box and
  // label has to be filled here.
  if (bg) FillRect(hdc, &r, bg);
  int box = 13;
  RECT boxRect;
  RECT text = r;
  // Centres the 13-pixel box vertically: in a client area 20 high it starts at (20 - 13) / 2 = 3.
  int top = r.top + ((r.bottom - r.top) - box) / 2;
  if (style & BS_MULTILINE) top = r.top + ((r.bottom - r.top) - box) / 2;
  // BS_LEFTTEXT puts the box at the right edge. In a width of 100 the box spans 87 to 100 and the
  // text ends at 83, keeping the 4-pixel gap.
  if (style & BS_LEFTTEXT) {
    boxRect = RECT{r.right - box, top, r.right, top + box};
    text.right = boxRect.left - 4;
  } else {
    boxRect = RECT{r.left, top, r.left + box, top + box};
    text.left = boxRect.right + 4;
  }
  UINT state = IsRadioType(t) ? DFCS_BUTTONRADIO : (s->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
  if (s->check != BST_UNCHECKED) state |= DFCS_CHECKED;
  if (s->pushed) state |= DFCS_PUSHED;
  if (!enabled) state |= DFCS_INACTIVE;
  DrawFrameControl(hdc, &boxRect, DFC_BUTTON, state);
  RECT used = DrawLabel(hwnd, s, hdc, text, TextFormat(style, false), enabled);
  // The focus rectangle hugs the label, not the box. It grows by one pixel and is then clipped to
  // the client area, since a label may fill its whole space.
  if (s->focus && ShowFocusCues(hwnd) && !IsRectEmpty(&used)) {
    InflateRect(&used, 1, 1);
    IntersectRect(&used, &used, &r);
    DrawFocusRect(hdc, &used);
  }
}

void PaintGroup(HWND hwnd, ButtonState* s, HDC hdc, RECT r, bool enabled) {
  HBRUSH bg = ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
  std::string text = WindowText(hwnd);
  HGDIOBJ old = SelectObject(hdc, DrawingFont(s->font));
  // Starts with the font's height so that a group box without a caption still places its frame by
  // the same rule.
  SIZE ext{0, FontHeight(s->font)};
  if (!text.empty()) {
    RECT calc{0, 0, 0, 0};
    DrawText(hdc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    ext.cx = calc.right - calc.left;
    ext.cy = calc.bottom - calc.top;
  }
  SelectObject(hdc, old);
  RECT frame = r;
  // The top line runs through the middle of the caption: a caption 16 high puts the frame 8 pixels
  // down.
  frame.top += ext.cy / 2;
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  if (!text.empty()) {
    // Filling this strip breaks the frame line behind the caption. It has two pixels of padding on
    // each side of the text and stops two pixels short of the right edge for long captions.
    RECT label{r.left + 8, r.top, std::min<LONG>(r.left + 8 + ext.cx + 4, r.right - 2), r.top + ext.cy};
    if (bg) FillRect(hdc, &label, bg);
    label.left += 2;
    DrawLabel(hwnd, s, hdc, label, DT_LEFT | DT_SINGLELINE | DT_TOP, enabled);
  }
}

// Chooses the look by type. The order matters: push-like check and radio buttons must be caught
// before the plain check test, and whatever type is left is drawn as a push button.
void Paint(HWND hwnd, ButtonState* s, HDC hdc) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  if (t == BS_OWNERDRAW) {
    ControlBrush(hwnd, hdc, WM_CTLCOLORBTN);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = r;
    HWND parent = NotifyTarget(hwnd);
    // The structure lives on this stack frame, so the parent may use it only while it handles the
    // message. Without a parent nothing is drawn.
    if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (t == BS_GROUPBOX) return PaintGroup(hwnd, s, hdc, r, enabled);
  if ((IsCheckType(t) || IsRadioType(t)) && (style & BS_PUSHLIKE)) {
    // A push-like button stays down while it is checked, not just while it is pressed.
    return PaintPush(hwnd, s, hdc, r, s->pushed || s->check != BST_UNCHECKED, false, enabled);
  }
  if (IsCheckType(t) || IsRadioType(t)) return PaintCheck(hwnd, s, hdc, r, enabled);
  PaintPush(hwnd, s, hdc, r, s->pushed, t == BS_DEFPUSHBUTTON, enabled);
}

// Answers WM_GETDLGCODE, by which the dialog manager finds the default button and tells radio
// buttons apart. Check boxes and owner-drawn buttons take the plain DLGC_BUTTON.
LRESULT DlgCode(DWORD style) {
  switch (TypeOf(style)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

void SetPushed(HWND hwnd, ButtonState* s, bool pushed) {
  // Mouse moves call this repeatedly during a press; returning when nothing changed keeps
  // BN_HILITE and BN_UNHILITE to one per real change.
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
  Redraw(hwnd);
}

// ------------------------------------------------------------------ messages

LRESULT OnPaint(HWND hwnd, ButtonState* s, UINT msg, WPARAM wp, LPARAM) {
  return PaintOrPrint(hwnd, msg, wp, [&](HDC hdc) { Paint(hwnd, s, hdc); });
}

// Painting covers the whole client area (group boxes leave theirs to the parent).
LRESULT OnEraseBkgnd(HWND, ButtonState*, UINT, WPARAM, LPARAM) { return 1; }

// A group box lets the mouse through to the controls it frames.
LRESULT OnNcHitTest(HWND hwnd, ButtonState*, UINT msg, WPARAM wp, LPARAM lp) {
  if (TypeOf(StyleOf(hwnd)) == BS_GROUPBOX) return HTTRANSPARENT;
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnGetDlgCode(HWND hwnd, ButtonState*, UINT, WPARAM, LPARAM) { return DlgCode(StyleOf(hwnd)); }

LRESULT OnSetFont(HWND hwnd, ButtonState* s, UINT, WPARAM wp, LPARAM lp) {
  s->font = reinterpret_cast<HFONT>(wp);
  if (lp) Redraw(hwnd);
  return 0;
}

LRESULT OnGetFont(HWND, ButtonState* s, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(s->font); }

LRESULT OnSetText(HWND hwnd, ButtonState*, UINT msg, WPARAM wp, LPARAM lp) {
  // The default procedure stores the text, so it has to run before the repaint that reads it back.
  LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
  Redraw(hwnd);
  return r;
}

LRESULT OnEnable(HWND hwnd, ButtonState*, UINT, WPARAM, LPARAM) {
  Redraw(hwnd);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  DWORD style = StyleOf(hwnd);
  // The selection further down is for keyboard focus only. OnLButtonDown captures the mouse before
  // it takes the focus, so during a mouse press the GetCapture test holds the click back until the
  // button is released.
  s->focus = true;
  Redraw(hwnd);
  if (style & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
  // Keyboard focus on an unchecked automatic radio button selects it
  // (arrow keys in a radio group work this way).
  if (TypeOf(style) == BS_AUTORADIOBUTTON && s->check == BST_UNCHECKED && !s->tracking && GetCapture() != hwnd &&
      GetKeyState(VK_LBUTTON) >= 0)
    Clicked(hwnd, s);
  return 0;
}

LRESULT OnKillFocus(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  DWORD style = StyleOf(hwnd);
  s->focus = false;
  // Forgetting the Space press means its release, should it still arrive here, does not click.
  s->spaceDown = false;
  // A mouse press survives the loss of focus; it ends in OnLButtonUp or OnCaptureChanged.
  if (s->pushed && !s->tracking) s->pushed = false;
  Redraw(hwnd);
  if (style & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
  return 0;
}

LRESULT OnLButtonDown(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  if (TypeOf(StyleOf(hwnd)) == BS_GROUPBOX) return 0;
  // Capture must come before SetFocus: OnSetFocus runs inside that call, before tracking is set,
  // and recognises a mouse press by the capture alone.
  SetCapture(hwnd);
  SetFocus(hwnd);
  s->tracking = true;
  SetPushed(hwnd, s, true);
  return 0;
}

// Radio, owner-drawn and notifying buttons report a double click; the others
// take it as a second press.
LRESULT OnLButtonDblClk(HWND hwnd, ButtonState* s, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  if (IsRadioType(t) || t == BS_OWNERDRAW || (style & BS_NOTIFY)) {
    // No press starts here, so tracking stays false and OnLButtonUp ignores the release that
    // follows.
    Notify(hwnd, BN_DOUBLECLICKED);
    return 0;
  }
  return OnLButtonDown(hwnd, s, msg, wp, lp);
}

LRESULT OnMouseMove(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM lp) {
  if (s->tracking && GetCapture() == hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // Dragging off the button lets it up and dragging back presses it again, so a release outside
    // finds pushed false and does not click. The coordinates are signed, since captured moves left
    // of or above the window are negative.
    SetPushed(hwnd, s, PtInRect(&r, pt) != 0);
  }
  return 0;
}

LRESULT OnLButtonUp(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  if (!s->tracking) return 0;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged then
  // finds no press to cancel.
  s->tracking = false;
  // Must be read before SetPushed clears it.
  bool click = s->pushed;
  SetPushed(hwnd, s, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  // Runs last, when the button is up and the capture released, so the parent's BN_CLICKED handler
  // may open a dialog or take the capture itself.
  if (click) Clicked(hwnd, s);
  return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  // Still tracking here means that the capture was taken away in mid-press, so the press is
  // dropped without a click.
  if (s->tracking) {
    s->tracking = false;
    SetPushed(hwnd, s, false);
  }
  return 0;
}

// Space pushes the button (the first press, not its repeats) ...
LRESULT OnKeyDown(HWND hwnd, ButtonState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp == VK_SPACE && TypeOf(StyleOf(hwnd)) != BS_GROUPBOX) {
    // Bit 30 of lParam is set when the key was already down, which marks an auto-repeat. Repeats
    // are swallowed without effect.
    if (!(lp & 0x40000000)) {
      s->spaceDown = true;
      SetPushed(hwnd, s, true);
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// ... and its release clicks it.
LRESULT OnKeyUp(HWND hwnd, ButtonState* s, UINT msg, WPARAM wp, LPARAM lp) {
  // Requires that the press began here: a Space pressed in another window and released in this one
  // does not click.
  if (wp == VK_SPACE && s->spaceDown) {
    s->spaceDown = false;
    bool click = s->pushed;
    SetPushed(hwnd, s, false);
    if (click) Clicked(hwnd, s);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// An Alt key released while Space is held lets the button up without a click.
LRESULT OnSysKeyUp(HWND hwnd, ButtonState* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (s->spaceDown) {
    s->spaceDown = false;
    SetPushed(hwnd, s, false);
  }
  // The key still goes on to the default procedure, which handles Alt for the menu.
  return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT OnGetCheck(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  UINT t = TypeOf(StyleOf(hwnd));
  // The stored check can outlast a BM_SETSTYLE to a type without one, so such types answer
  // unchecked whatever is stored.
  return (IsCheckType(t) || IsRadioType(t)) ? s->check : BST_UNCHECKED;
}

LRESULT OnSetCheck(HWND hwnd, ButtonState* s, UINT, WPARAM wp, LPARAM) {
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  if (!IsCheckType(t) && !IsRadioType(t)) return 0;
  UINT v = static_cast<UINT>(wp);
  // Out-of-range values are lowered, not refused: 2 sent to a BS_CHECKBOX becomes 1, while a
  // BS_3STATE keeps it.
  if (v > MaxCheck(t)) v = MaxCheck(t);
  if (IsRadioType(t)) {
    // The checked button of a group is the one Tab stops at.
    DWORD ns = v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    if (ns != style) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
  }
  // The parent is not told; BN_CLICKED comes only from Clicked.
  if (v != s->check) {
    s->check = v;
    Redraw(hwnd);
  }
  return 0;
}

LRESULT OnGetState(HWND hwnd, ButtonState* s, UINT, WPARAM, LPARAM) {
  UINT t = TypeOf(StyleOf(hwnd));
  // The check takes the low two bits and the flags lie above it, so they combine freely: checked,
  // pushed and focused gives 1 + 4 + 8 = 0x000D.
  return ((IsCheckType(t) || IsRadioType(t)) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) |
         (s->focus ? BST_FOCUS : 0) | (s->hot ? BST_HOT : 0);
}

LRESULT OnSetState(HWND hwnd, ButtonState* s, UINT, WPARAM wp, LPARAM) {
  // Changes the look only. Neither tracking nor spaceDown is set, so this press cannot turn into a
  // click by itself.
  SetPushed(hwnd, s, wp != 0);
  return 0;
}

LRESULT OnSetStyle(HWND hwnd, ButtonState*, UINT, WPARAM wp, LPARAM lp) {
  DWORD style = StyleOf(hwnd);
  // Only the type bits of wParam count; alignment, BS_NOTIFY and the window's other styles are
  // kept.
  DWORD ns = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK);
  if (ns != style) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(ns));
  if (lp) Redraw(hwnd);
  return 0;
}

LRESULT OnClick(HWND hwnd, ButtonState*, UINT, WPARAM, LPARAM) {
  if (!IsWindowEnabled(hwnd)) return 0;
  // As a click of the mouse: the button goes down and comes up again.
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The pair runs through OnLButtonDown and OnLButtonUp, so the button also takes the focus. A
  // group box ignores the first message, never tracks, and so does not click.
  SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
  return 0;
}

LRESULT OnGetImage(HWND, ButtonState* s, UINT, WPARAM wp, LPARAM) {
  return (static_cast<UINT>(wp) == s->imageType) ? reinterpret_cast<LRESULT>(s->image) : 0;
}

LRESULT OnSetImage(HWND hwnd, ButtonState* s, UINT, WPARAM wp, LPARAM lp) {
  if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
  // One slot holds either kind of image. Setting an icon over a bitmap replaces it and answers 0,
  // so a caller that must free the bitmap has to keep its own handle.
  HANDLE old = s->imageType == wp ? s->image : nullptr;
  s->image = reinterpret_cast<HANDLE>(lp);
  s->imageType = static_cast<UINT>(wp);
  Redraw(hwnd);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnSetDontClick(HWND, ButtonState*, UINT, WPARAM, LPARAM) { return 0; }

LRESULT OnSysColorChange(HWND hwnd, ButtonState*, UINT, WPARAM, LPARAM) {
  // System colours are looked up at each paint, so a repaint is all that is needed.
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

// Handlers share one signature, so one can serve two messages, as OnPaint does, or call another
// directly, as OnLButtonDblClk does. A new handler takes effect only once it is listed here.
constexpr auto kButtonMap = MakeMessageMap<ButtonState>({
    {WM_PAINT, OnPaint},
    {WM_PRINTCLIENT, OnPaint},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_SETTEXT, OnSetText},
    {WM_ENABLE, OnEnable},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_CAPTURECHANGED, OnCaptureChanged},
    {WM_KEYDOWN, OnKeyDown},
    {WM_KEYUP, OnKeyUp},
    {WM_SYSKEYUP, OnSysKeyUp},
    {BM_GETCHECK, OnGetCheck},
    {BM_SETCHECK, OnSetCheck},
    {BM_GETSTATE, OnGetState},
    {BM_SETSTATE, OnSetState},
    {BM_SETSTYLE, OnSetStyle},
    {BM_CLICK, OnClick},
    {BM_GETIMAGE, OnGetImage},
    {BM_SETIMAGE, OnSetImage},
    {BM_SETDONTCLICK, OnSetDontClick},
    {WM_SYSCOLORCHANGE, OnSysColorChange},
});

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState* s = Lifecycle<ButtonState>(hwnd, msg);
  // The handlers use s without testing it, so a message that comes without state must stop here.
  if (!s) return DefWindowProc(hwnd, msg, wp, lp);
  return kButtonMap.Dispatch(hwnd, s, msg, wp, lp);
}

}  // namespace nv::controls
