// The UI test kit: what the framework's tests draw on and the colour
// schemes they draw in.
//
//   kit::MemDC dc(60, 40);                    // 32-bit, filled white, recorder attached
//   ... draw through dc.cdc() ...
//   EXPECT_EQ(dc.Pixel(3, 4), RGB(255, 0, 0));
//   EXPECT_TRUE(dc.RectIs(CRect(0, 0, 10, 10), RGB(0, 0, 0)));
//
//   kit::SchemeScope scheme(kit::Scheme::EightBit);  // restored when the scope ends
#pragma once

#include <mfc.h>
#include <win/gdisurface.h>

#include <string>
#include <vector>

namespace kit {

// Puts a fake where one of the framework's lookups (a member of a needs
// record, reached through the record's getter) finds what it looks for while
// the object lives, and puts back what was there, also when a failed
// assertion leaves the test early.
template <typename Needs, Needs& (*Record)(), typename Link, Link* (*Needs::*Lookup)()>
class FoundInsteadIn {
 public:
  explicit FoundInsteadIn(Link* fake) : previousLookup_(Record().*Lookup), previousFake_(s_fake) {
    s_fake = fake;
    Record().*Lookup = []() -> Link* { return s_fake; };
  }
  ~FoundInsteadIn() {
    Record().*Lookup = previousLookup_;
    s_fake = previousFake_;
  }
  FoundInsteadIn(const FoundInsteadIn&) = delete;
  FoundInsteadIn& operator=(const FoundInsteadIn&) = delete;

 private:
  static inline Link* s_fake = nullptr;
  Link* (*previousLookup_)();
  Link* previousFake_;
};

// A memory DC holding a 32-bit top-down bitmap, with the call recorder on it.
class MemDC {
 public:
  MemDC(int cx, int cy, COLORREF fill = RGB(255, 255, 255));
  ~MemDC();
  MemDC(const MemDC&) = delete;
  MemDC& operator=(const MemDC&) = delete;

  CDC& cdc() { return dc_; }
  HDC hdc() const { return dc_.GetSafeHdc(); }
  NvGdiRecorder& recorder() { return recorder_; }
  int width() const { return cx_; }
  int height() const { return cy_; }

  void Fill(COLORREF color);
  // CLR_INVALID outside the bitmap.
  COLORREF Pixel(int x, int y) const;
  // Every pixel, row by row: two pictures compare as wholes.
  std::vector<COLORREF> Pixels() const;
  // Every pixel of the rectangle (clipped to the bitmap) has this colour.
  bool RectIs(const CRect& rect, COLORREF color) const;
  // The first pixel of the rectangle that differs, as text ("" when none).
  std::string FirstMismatch(const CRect& rect, COLORREF color) const;

 private:
  int cx_, cy_;
  uint32_t* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  CDC dc_;
  NvGdiRecorder recorder_;
};

enum class Scheme {
  ClassicGrey,        // grey faces, white highlights, 32 bits per pixel
  Coloured,           // every colour distinct and coloured, 32 bits per pixel
  EightBit,           // the classic colours on an 8-bit display
  BlackHighContrast,  // black faces, white 3-D light
};

// Applies a scheme's system colours and display depth and refreshes the
// global UI data; the destructor puts back what was there and refreshes it
// again.
class SchemeScope {
 public:
  explicit SchemeScope(Scheme scheme);
  ~SchemeScope();
  SchemeScope(const SchemeScope&) = delete;
  SchemeScope& operator=(const SchemeScope&) = delete;

 private:
  COLORREF saved_[12] = {};
  int savedBits_ = 32;
};

const char* SchemeName(Scheme scheme);

// Sets the system menu font (face, height, character set) for one test; restored on destruction.
class MenuFontScope {
 public:
  MenuFontScope(const char* face, LONG height, BYTE charset = ANSI_CHARSET);
  ~MenuFontScope();
  MenuFontScope(const MenuFontScope&) = delete;
  MenuFontScope& operator=(const MenuFontScope&) = delete;

 private:
  NONCLIENTMETRICS saved_{};
};

// Sets the class-wide menu image size of toolbars (unset, -1 x -1, until a
// toolbar loads images) for one test; restored on destruction.
class MenuImageSizeScope {
 public:
  explicit MenuImageSizeScope(CSize size);
  ~MenuImageSizeScope();
  MenuImageSizeScope(const MenuImageSizeScope&) = delete;
  MenuImageSizeScope& operator=(const MenuImageSizeScope&) = delete;

 private:
  CSize saved_;
};

// Selects a look by its class name for one test, as a program selects the
// look it saved: the lower areas' tests name no look's class. The look
// selected before comes back when the scope ends. Ok() is false, and
// nothing changes, when no look of that name is linked in.
//
//   kit::LookScope look("CKitVisualManager2003");
//   ASSERT_TRUE(look.Ok());
class LookScope {
 public:
  explicit LookScope(const char* className);
  ~LookScope();
  LookScope(const LookScope&) = delete;
  LookScope& operator=(const LookScope&) = delete;

  bool Ok() const { return look_ != nullptr; }
  // The class selected, null when there is none of that name.
  CRuntimeClass* look() const { return look_; }

 private:
  CRuntimeClass* saved_ = nullptr;
  CRuntimeClass* look_ = nullptr;
};

}  // namespace kit
