// Drawing steps that the day views and the week and month views share when
// they paint one piece of an appointment: they differ in where the pieces
// sit and in what a timed one shows beside its text, not in these.
#pragma once

#include <vector>

#include "kitappointment.h"
#include "kitplannerview.h"

namespace kitplanner {

// A timed appointment that runs past midnight is drawn a day at a time: the
// piece that starts it ends at its finish's midnight, the piece that
// finishes it starts there. Returns the piece's border when an end moved
// (BORDER_START: the finish, BORDER_FINISH: the start), else 0.
int ClipToPieceDay(COleDateTime& s, COleDateTime& f, int nBorder);

// The soft shadow below and right of a piece.
void DrawPieceShadow(CDC* pDC, const CRect& rect);

// The frame of a long appointment's piece: a box on a piece that both
// starts and finishes it, else the top and bottom lines and the ends it
// holds; a selected one has a second line above and below.
void DrawLongFrame(CDC* pDC, const CRect& rect, int nBorder, BOOL bSelected);

// The clock icons of a long appointment that starts or finishes within a
// day, at the left of the piece that starts it and the right of the one
// that finishes it; rect loses the room they take.
void DrawLongClockIcons(const CKitPlannerView& view, CDC* pDC, CRect& rect, int nBorder, const COleDateTime& s,
                        const COleDateTime& f);

// The images a piece shows in nRoom pixels: the recurrence mark when there
// is room for one and a half, then the appointment's images while each
// fits. bCut tells that one did not fit (its text then stays hidden).
struct PieceImages {
  std::vector<int> images;
  BOOL bCut = FALSE;
};
PieceImages FitImages(const CKitAppointment* a, int nRoom, const CSize& sizeImage);

// Draws the images in a row on rect's top from x, or centred in rect
// together with nTextWidth when bCentre and both fit. Returns the x after
// the row.
int DrawImageRow(CDC* pDC, const std::vector<int>& images, const CSize& sizeImage, const CRect& rect, int x,
                 BOOL bCentre, int nTextWidth);

// The box a piece's text is drawn in: inside rect, off its left edge.
CRect PieceTextBox(const CRect& rect);

}  // namespace kitplanner
