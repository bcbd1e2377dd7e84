// The framework's small monochrome glyphs (arrows, check and radio marks,
// caption symbols, pins, chevrons), drawn by number in one of five colours.
// Class-wide only: the five colour strips are built on first use from the
// framework's glyph bitmap and dropped whenever the system colours change,
// so the next use rebuilds them in the new colours.
#pragma once

#include <mfc.h>

class CMenuImages {
 public:
  enum GlyphId {
    GlyphArrowDown, GlyphArrowRight, GlyphCheck, GlyphMinimize, GlyphRestore, GlyphClose, GlyphMaximize,
    GlyphArrowUp, GlyphShowAll, GlyphArrowLeft, GlyphCloseSmall, GlyphMoreButtons, GlyphRadio,
    GlyphArrowDownLarge, GlyphArrowRightLarge, GlyphPinHorz, GlyphPinVert, GlyphArrowLeftLarge, GlyphArrowFirst,
    GlyphArrowLast, GlyphArrowRightTab, GlyphArrowLeftTab, GlyphArrowRightTabDisabled, GlyphArrowLeftTabDisabled,
    GlyphArrowUpLarge, GlyphPageLeft, GlyphPageRight, GlyphBack, GlyphForward, GlyphCustomizeArrowDown,
    GlyphCustomizeArrowRight, GlyphCustomizeMoreHorz, GlyphCustomizeMoreVert, GlyphCustomizeArrowDownBold,
    GlyphCloseBold, GlyphCount
  };
  // Callers may pass any state; unknown ones draw white, so every int is a value.
  enum GlyphState : int { GlyphBlack = 0, GlyphGray = 1, GlyphLtGray = 2, GlyphWhite = 3, GlyphDkGray = 4 };

  // The framework's glyph bitmap, its cells and their transparent colour.
  static constexpr UINT kBitmapId = 16129;
  static constexpr int kGlyphSize = 9;
  static constexpr COLORREF kTransparent = RGB(255, 0, 255);

  // TRUE when the strips are ready; FALSE when the bitmap cannot be loaded
  // (the strips stay empty and the next call tries again).
  static BOOL Load();
  // 9 x 9, also when the bitmap is missing.
  static CSize Size();
  // Draws one glyph with its top-left corner at ptImage, scaled to
  // sizeImage unless that is empty. States other than 0, 1, 2 and 4 draw
  // white. FALSE when the glyphs cannot be loaded.
  static BOOL Draw(CDC* pDC, GlyphId id, const CPoint& ptImage, GlyphState state = GlyphBlack,
                   const CSize& sizeImage = CSize(0, 0));
  static void CleanUp();
  // The bitmap loaded from; tests point it at a missing one.
  static void SetBitmapId(UINT id);
};
