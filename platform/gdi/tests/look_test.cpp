// 3-D edges, frame controls, focus rectangles, state drawing, icons, image lists, files and the
// call recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_support.h"

#include <win/gditest.h>
#include <win/testsandbox.h>

namespace {

// Draws on small canvases or recording DCs and checks single pixels, colour counts and bounding
// boxes, so that an exact layout is tested without stored pictures. System colours are looked up
// at run time and not written as numbers. The file tests assemble tiny BMP, PNG and ICO images in
// memory, byte by byte, and damage some of them. Objects made by hand are freed within each test,
// and one test compares the count of live objects.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST(GdiLook, DrawEdgeCornerOwnershipAndAdjust) {
  Canvas c(6, 6);
  RECT r{0, 0, 6, 6};
  ASSERT_TRUE(DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
  // EDGE_RAISED is two rings, and each moves every side in by one pixel: 0 becomes 2 and 6 becomes
  // 4.
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(c.at(0, 0), GetSysColor(COLOR_3DLIGHT));
  // The last pixel of the top line, next to the corner that it leaves out.
  EXPECT_EQ(c.at(4, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.at(5, 0), GetSysColor(COLOR_3DDKSHADOW));  // the off corners belong to the bottom-right
  EXPECT_EQ(c.at(0, 5), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.at(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The same corner rule one ring further in: (4, 1) is the top-right corner of {1,1,5,5}.
  EXPECT_EQ(c.at(4, 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.at(2, 2), kWhite);  // no BF_MIDDLE: the inside stays
  // r was shrunk by BF_ADJUST, so the second edge needs a fresh rectangle to cover the same rings.
  RECT s{0, 0, 6, 6};
  DrawEdge(c.dc, &s, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  EXPECT_EQ(c.at(0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.at(5, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_BTNFACE));
}

TEST(GdiLook, FrameControlsDrawInsideTheirRectangle) {
  struct Case {
    UINT type, state;
  };
  const Case cases[] = {{DFC_CAPTION, DFCS_CAPTIONCLOSE},  {DFC_CAPTION, DFCS_CAPTIONMIN},
                        {DFC_CAPTION, DFCS_CAPTIONMAX},    {DFC_CAPTION, DFCS_CAPTIONRESTORE | DFCS_PUSHED},
                        {DFC_SCROLL, DFCS_SCROLLUP},       {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE},
                        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP}, {DFC_MENU, DFCS_MENUCHECK},
                        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED}, {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED},
                        {DFC_BUTTON, DFCS_BUTTONPUSH}};
  for (const auto& tc : cases) {
    // The background has to be a colour that the controls do not paint, or inkBox would miss part
    // of them.
    Canvas c(30, 30, kMagenta);
    // 18 x 16 is deliberately not square, so the centring of glyphs and boxes is exercised too.
    RECT r{5, 5, 23, 21};
    ASSERT_TRUE(DrawFrameControl(c.dc, &r, tc.type, tc.state)) << tc.type << " " << tc.state;
    RECT ink = c.inkBox(kMagenta);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 23);
    EXPECT_LE(ink.bottom, 21);
    // inkBox returns all zeros when nothing was drawn, so a control that leaves the canvas empty
    // fails here.
    EXPECT_LT(ink.left, ink.right);
  }
  // The check mark of a menu is black on white.
  Canvas m(16, 16);
  RECT r{0, 0, 16, 16};
  DrawFrameControl(m.dc, &r, DFC_MENU, DFCS_MENUCHECK);
  EXPECT_GT(m.count(kBlack), 0);
  RECT adj{0, 0, 20, 20};
  EXPECT_TRUE(DrawFrameControl(m.dc, &adj, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_ADJUSTRECT));
  EXPECT_EQ(adj.left, 2);
  EXPECT_EQ(adj.right, 18);
}

TEST(GdiLook, FocusRectAndDisabledState) {
  Canvas c(20, 20, RGB(10, 20, 30));
  // A copy of all 20 x 20 = 400 pixels, compared as raw 32-bit values.
  std::vector<uint32_t> before(c.bits, c.bits + 400);
  RECT r{2, 3, 15, 12};
  DrawFocusRect(c.dc, &r);
  EXPECT_NE(std::memcmp(before.data(), c.bits, 400 * 4), 0);
  EXPECT_EQ(c.at(5, 5), RGB(10, 20, 30));  // the inside is untouched
  DrawFocusRect(c.dc, &r);
  // The second call inverts the same pixels again, which must restore every bit.
  EXPECT_EQ(std::memcmp(before.data(), c.bits, 400 * 4), 0);

  // Disabled text is embossed: highlight and shadow colours only.
  Canvas t(80, 30, GetSysColor(COLOR_BTNFACE));
  LOGFONT lf{};
  lf.lfHeight = -16;
  std::strcpy(lf.lfFaceName, "Tahoma");
  // Declared after the canvas and so destroyed before it: the font leaves the DC while that still
  // exists.
  Use f(t.dc, CreateFontIndirect(&lf));
  // The length and both sizes are 0, so DrawState takes them from the string and its extent.
  ASSERT_TRUE(DrawState(t.dc, nullptr, nullptr, reinterpret_cast<LPARAM>("Off"), 0, 4, 4, 0, 0, DST_TEXT | DSS_DISABLED));
  EXPECT_GT(t.count(GetSysColor(COLOR_BTNSHADOW)), 0);
  EXPECT_GT(t.count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  // The content is rendered black into a mask first; none of that black may reach the canvas.
  EXPECT_EQ(t.count(kBlack), 0);
}

// ------------------------------------------------------------------ icons and image lists
HBITMAP colorBitmap(int w, int h, std::initializer_list<COLORREF> px) {
  HBITMAP b = CreateBitmap(w, h, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  int i = 0;
  for (COLORREF c : px) {
    // Pixels are listed row by row: with w = 2 the third one, i = 2, lands at (0, 1).
    SetPixel(dc, i % w, i / w, c);
    ++i;
  }
  // A bitmap can be selected into only one DC at a time, so it is released before the caller gets
  // it. The caller deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

TEST(GdiIcons, MaskedIconKeepsTheBackground) {
  // The right column is black because a transparent icon pixel is combined with the background,
  // and black leaves that as it is.
  HBITMAP color = colorBitmap(2, 2, {kRed, kBlack, kBlue, kBlack});
  const WORD maskBits[2] = {0x0040, 0x0040};  // right column transparent (first byte 0x40)
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect copies both bitmaps, so they can go before the icon is used.
  DeleteObject(color);
  DeleteObject(mask);
  ASSERT_NE(icon, nullptr);
  Canvas c(4, 4, RGB(0, 255, 0));
  // A size of 0 without DI_DEFAULTSIZE means the icon's own size, here 2 x 2.
  ASSERT_TRUE(DrawIconEx(c.dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.at(1, 1), kRed);
  EXPECT_EQ(c.at(2, 1), RGB(0, 255, 0));
  EXPECT_EQ(c.at(1, 2), kBlue);
  // Scaled drawing and the info round trip.
  c.clear(kWhite);
  DrawIconEx(c.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL);
  // At 4 x 4 each icon pixel covers 2 x 2, so (1, 1) still shows the icon's (0, 0), while (3, 0)
  // comes from the masked (1, 0).
  EXPECT_EQ(c.at(1, 1), kRed);
  EXPECT_EQ(c.at(3, 0), kWhite);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  BITMAP bm{};
  GetObject(back.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 2);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  EXPECT_TRUE(DestroyIcon(icon));
  // A destroyed handle must be refused and not freed twice.
  EXPECT_FALSE(DestroyIcon(icon));
}

TEST(GdiImageLists, MaskColourTransparencyBlendAndGrey) {
  HIMAGELIST il = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 2, 2);
  ASSERT_NE(il, nullptr);
  HBITMAP strip = colorBitmap(4, 1, {kRed, kMagenta, kMagenta, kBlue});
  // The strip is 4 pixels wide and an image 2, so one call adds two images, {red, masked} and
  // {masked, blue}, and returns the index of the first.
  EXPECT_EQ(ImageList_AddMasked(il, strip, kMagenta), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  Canvas c(4, 3, RGB(0, 255, 0));
  ASSERT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_TRANSPARENT));
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(1, 0), RGB(0, 255, 0));
  ImageList_SetBkColor(il, kWhite);
  ImageList_Draw(il, 1, c.dc, 0, 1, ILD_NORMAL);
  EXPECT_EQ(c.at(0, 1), kWhite);  // masked pixels take the list's background colour
  EXPECT_EQ(c.at(1, 1), kBlue);
  ImageList_DrawEx(il, 0, c.dc, 2, 2, 0, 0, CLR_NONE, kBlue, ILD_BLEND50);
  // Half red and half blue: 255 / 2 gives 127 in both channels.
  EXPECT_EQ(c.at(2, 2), RGB(127, 0, 127));
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof p;
  p.himl = il;
  p.i = 0;
  p.hdcDst = c.dc;
  p.x = 0;
  p.y = 2;
  p.rgbBk = CLR_NONE;
  p.fStyle = ILD_TRANSPARENT;
  p.fState = ILS_SATURATE;
  ImageList_DrawIndirect(&p);
  COLORREF g = c.at(0, 2);
  // Only the greyness is checked, that is three equal channels, and not a particular brightness.
  EXPECT_EQ(GetRValue(g), GetGValue(g));
  EXPECT_EQ(GetGValue(g), GetBValue(g));
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(il, 1, &info));
  // Image 1 starts one image width, 2 pixels, into the strip.
  EXPECT_EQ(info.rcImage.left, 2);
  EXPECT_NE(info.hbmMask, nullptr);
  // A duplicate is independent of the original.
  HIMAGELIST dup = ImageList_Duplicate(il);
  // Removing from the original must leave both images in the duplicate, which the icon below is
  // then taken from.
  ImageList_Remove(il, 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 1);
  EXPECT_EQ(ImageList_GetImageCount(dup), 2);
  HICON ic = ImageList_ExtractIcon(nullptr, dup, 1);
  ASSERT_NE(ic, nullptr);
  c.clear(kBlack);
  DrawIconEx(c.dc, 0, 0, ic, 0, 0, 0, nullptr, DI_NORMAL);
  // The masked left pixel lets the canvas through, which was cleared to black.
  EXPECT_EQ(c.at(0, 0), kBlack);
  EXPECT_EQ(c.at(1, 0), kBlue);
  DestroyIcon(ic);
  DeleteObject(strip);
  ImageList_Destroy(il);
  ImageList_Destroy(dup);
  // The list is gone, so its old handle has to be rejected.
  EXPECT_FALSE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL));
}

TEST(GdiImageLists, AlphaImagesBlend) {
  HIMAGELIST il = ImageList_Create(1, 1, ILC_COLOR32, 1, 1);
  uint32_t* bits = nullptr;
  HBITMAP b = NvGdiCreateDib32(1, 1, &bits);
  *bits = 0x80FF0000;  // red, half covering (straight alpha)
  // There is no mask bitmap: the alpha in the pixels alone decides how much is covered.
  ImageList_Add(il, b, nullptr);
  Canvas c(1, 1, kWhite);
  ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetRValue(c.at(0, 0)), 255);
  // Alpha 0x80 is 128 of 255, so white's green of 255 keeps 127/255 of its value. The tolerance
  // allows for rounding.
  EXPECT_NEAR(GetGValue(c.at(0, 0)), 127, 1);
  DeleteObject(b);
  ImageList_Destroy(il);
}

// ------------------------------------------------------------------ files
using nv::test::TempDir;

TEST(GdiFiles, BmpAndPngRoundTrip) {
  TempDir tmp;
  Canvas c(5, 3);
  SetPixel(c.dc, 0, 0, kRed);
  // Marks in opposite corners reveal a picture that comes back flipped or mirrored.
  SetPixel(c.dc, 4, 2, kBlue);
  // The upper-case name checks that the extension is recognised without regard to case.
  for (const char* name : {"shot.bmp", "shot.png", "SHOT.PNG"}) {
    std::string f = tmp / name;
    ASSERT_TRUE(NvGdiSaveBitmapFile(c.bmp, f.c_str())) << name;
    HBITMAP back = NvGdiLoadBitmapFile(f.c_str(), LR_CREATEDIBSECTION);
    ASSERT_NE(back, nullptr) << name;
    BITMAP bm{};
    GetObject(back, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, back);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed) << name;
    EXPECT_EQ(GetPixel(dc, 4, 2), kBlue) << name;
    EXPECT_EQ(GetPixel(dc, 2, 1), kWhite) << name;
    // The bitmap is still selected, so the DC goes first and frees it for deletion.
    DeleteDC(dc);
    DeleteObject(back);
  }
  // Alpha survives a .png round trip.
  c.bits[0] = 0x80402010;
  std::string f = tmp / "alpha.png";
  ASSERT_TRUE(NvGdiSaveBitmapFile(c.bmp, f.c_str()));
  HBITMAP back = NvGdiLoadBitmapFile(f.c_str(), LR_CREATEDIBSECTION);
  DIBSECTION ds{};
  GetObject(back, sizeof ds, &ds);
  // Read from the bits, since GetPixel returns no alpha. The four bytes all differ, so swapped
  // channels would show as well.
  EXPECT_EQ(static_cast<uint32_t*>(ds.dsBm.bmBits)[0], 0x80402010u);
  DeleteObject(back);
}

// A 4-bit .bmp of 2 x 1 pixels: light grey and dark grey.
std::vector<uint8_t> fourBitBmp() {
  // File header, info header, 16 palette entries and one row: 14 + 40 + 64 + 4 = 122 bytes. Two
  // 4-bit pixels need one byte, and rows are padded to 4.
  std::vector<uint8_t> f(14 + 40 + 16 * 4 + 4, 0);
  // 0x4D42 is "BM" in little-endian order, and the last field says that the pixels start at 118.
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(f.size()), 0, 0, 14 + 40 + 64};
  BITMAPINFOHEADER ih{40, 2, 1, 1, 4, BI_RGB, 4, 0, 0, 16, 0};
  std::memcpy(f.data(), &fh, 14);
  std::memcpy(f.data() + 14, &ih, 40);
  RGBQUAD pal[16] = {};
  pal[7] = RGBQUAD{192, 192, 192, 0};
  pal[8] = RGBQUAD{128, 128, 128, 0};
  std::memcpy(f.data() + 54, pal, sizeof pal);
  // The high half of the byte is the left pixel: index 7, light grey, then index 8, dark grey.
  f[54 + 64] = 0x78;
  return f;
}

TEST(GdiFiles, PalettisedBitmapKeepsItsDepthAndMapsThe3DColours) {
  std::vector<uint8_t> f = fourBitBmp();
  HBITMAP b = NvGdiLoadBitmapMemory(f.data(), f.size(), LR_CREATEDIBSECTION);
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(192, 192, 192));
  // The same DC serves both loads, and the first bitmap has to leave it before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(b);
  b = NvGdiLoadBitmapMemory(f.data(), f.size(), LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS);
  SelectObject(dc, b);
  // LR_LOADMAP3DCOLORS replaces palette greys: 192 becomes the face colour and 128 the shadow
  // colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(GetPixel(dc, 1, 0), GetSysColor(COLOR_3DSHADOW));
  DeleteDC(dc);
  DeleteObject(b);
}

TEST(GdiFiles, DamagedFilesAreRefused) {
  std::vector<uint8_t> f = fourBitBmp();
  // Truncated pixel data, a header that claims more than the file holds, garbage.
  std::vector<uint8_t> cut(f.begin(), f.end() - 3);
  // Cleared first, so that an error code left by an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(NvGdiLoadBitmapMemory(cut.data(), cut.size(), LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  std::vector<uint8_t> huge = f;
  LONG big = 60000;
  // Width and height lie 4 and 8 bytes into the info header, which follows the 14-byte file
  // header.
  std::memcpy(huge.data() + 14 + 4, &big, 4);
  std::memcpy(huge.data() + 14 + 8, &big, 4);
  EXPECT_EQ(NvGdiLoadBitmapMemory(huge.data(), huge.size(), LR_CREATEDIBSECTION), nullptr);
  std::vector<uint8_t> offBits = f;
  DWORD far = 0x7FFFFFFF;
  // Byte 10 of the file header holds the offset of the pixels, here far beyond the end.
  std::memcpy(offBits.data() + 10, &far, 4);
  EXPECT_EQ(NvGdiLoadBitmapMemory(offBits.data(), offBits.size(), 0), nullptr);
  // The signature is valid, so the refusal must come from what follows it.
  const char junk[] = "\x89PNG\r\n\x1a\nnot really a png";
  EXPECT_EQ(NvGdiLoadBitmapMemory(junk, sizeof junk, 0), nullptr);
  EXPECT_EQ(NvGdiLoadBitmapMemory("BM", 2, 0), nullptr);
  SetLastError(0);
  EXPECT_EQ(NvGdiLoadBitmapFile("/nonexistent/picture.bmp", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A well-formed bitmap is still no icon file.
  EXPECT_EQ(NvGdiLoadIconMemory(f.data(), f.size(), 0, 0, TRUE), nullptr);
}

// A .png chunk: length, type, data, CRC of type and data.
void AppendPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // PNG stores its numbers with the highest byte first.
  auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  be32(static_cast<uint32_t>(data.size()));
  // Taken after the length was written, because the CRC covers the type and the data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < out.size(); ++i) {
    crc ^= out[i];
    // 0 - (crc & 1) is all ones for an odd crc and 0 otherwise, so the polynomial is applied
    // without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  be32(~crc);
}

// Peak resident memory since the last reset, in KiB; -1 when the system
// cannot reset or report it.
long ResetPeakRss() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return -1;
  // Writing 5 to clear_refs makes Linux reset the peak of the resident set.
  bool ok = std::fputs("5", f) >= 0;
  // The write is buffered and may fail only on closing, so both results count.
  return std::fclose(f) == 0 && ok ? 0 : -1;
}
long PeakRssKib() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    // VmHWM is the peak resident size; kib stays -1 if no line has it.
    if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

TEST(GdiFiles, PngClaimingAHugePictureIsRefusedBeforeItsMemoryIsTaken) {
  // 69 bytes whose header claims 16384 x 16384 RGBA: a gigabyte of pixels
  // from one compressed zero byte.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Width and height are 0x00004000 = 16384 each, followed by 8 bits a channel and colour type 6,
  // RGBA. That makes 16384 x 16384 x 4 bytes, or 1 GiB.
  AppendPngChunk(png, "IHDR", {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0});
  AppendPngChunk(png, "IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0, 0, 0});
  AppendPngChunk(png, "IEND", {});
  // The signature takes 8 bytes and a chunk 12 more than its data: 8 + 25 + 24 + 12 = 69.
  ASSERT_EQ(png.size(), 69u);
  if (ResetPeakRss() != 0 || PeakRssKib() < 0) GTEST_SKIP() << "peak memory cannot be measured here";
  long before = PeakRssKib();
  SetLastError(0);
  EXPECT_EQ(NvGdiLoadBitmapMemory(png.data(), png.size(), LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // The peak does not fall when memory is freed, so even a buffer released before the return would
  // show. 64 MiB leaves room for noise and is far below the claimed gigabyte.
  EXPECT_LT(PeakRssKib() - before, 64L * 1024) << "KiB taken for a picture the data cannot hold";
}

TEST(GdiFiles, IconFileWithMask) {
  // An .ico of one 2 x 2 24-bit picture whose right column is masked.
  std::vector<uint8_t> ico(6 + 16 + 40 + 2 * 8 + 2 * 4, 0);
  WORD hdr[3] = {0, 1, 1};
  std::memcpy(ico.data(), hdr, 6);
  uint8_t entry[16] = {2, 2, 0, 0, 1, 0, 24, 0};
  // The picture's length covers its header, colours and mask, 64 bytes; it starts behind the
  // directory at 6 + 16 = 22.
  DWORD len = 40 + 16 + 8, off = 22;
  std::memcpy(entry + 8, &len, 4);
  std::memcpy(entry + 12, &off, 4);
  std::memcpy(ico.data() + 6, entry, 16);
  // The height is 4 for a picture of 2 rows, since an icon's header counts the colour rows and the
  // mask rows together.
  BITMAPINFOHEADER ih{40, 2, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(ico.data() + 22, &ih, 40);
  uint8_t* px = ico.data() + 62;  // bottom row first, rows of 8 bytes
  px[0] = 255;                    // bottom-left: blue
  // The second stored row is the top one, and bytes run blue, green, red, so offset 2 is red.
  px[8 + 2] = 255;                // top-left: red
  uint8_t* mask = px + 16;        // bottom row first, rows of 4 bytes
  mask[0] = 0x40;
  mask[4] = 0x40;
  HICON icon = NvGdiLoadIconMemory(ico.data(), ico.size(), 0, 0, TRUE);
  ASSERT_NE(icon, nullptr);
  Canvas c(2, 2, RGB(0, 255, 0));
  DrawIcon(c.dc, 0, 0, icon);
  EXPECT_EQ(c.at(0, 0), kRed);
  EXPECT_EQ(c.at(0, 1), kBlue);
  EXPECT_EQ(c.at(1, 0), RGB(0, 255, 0));
  DestroyIcon(icon);
}

// ------------------------------------------------------------------ recorder
TEST(GdiRecorder, ListsOuterCallsInLogicalCoordinates) {
  NvGdiRecorder rec;
  HDC dc = NvGdiCreateRecordingDC(50, 50, &rec);
  ASSERT_NE(dc, nullptr);
  // Logical (10, 10) now lies at the surface's corner, so recorded logical coordinates differ from
  // device ones.
  SetWindowOrgEx(dc, 10, 10, nullptr);
  RECT r{10, 10, 20, 20};
  HBRUSH br = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &r, br);
  DeleteObject(br);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(192, 192, 192));  // drawn too: logical (10, 10) is the corner
  RECT e{12, 12, 30, 30};
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);  // one entry, not its fills
  SetTextColor(dc, kRed);
  RECT t{0, 0, 40, 20};
  DrawText(dc, "&OK", -1, &t, DT_SINGLELINE | DT_CENTER);
  MoveToEx(dc, 1, 2, nullptr);
  LineTo(dc, 5, 6);
  std::vector<std::string> lines = rec.lines();
  ASSERT_EQ(lines.size(), 5u);
  // The fill is the first entry, so moving the origin and creating the brush before it left none.
  EXPECT_EQ(lines[0], "FillRect(10,10,20,20) brush=solid:C0C0C0");
  // Only the start is compared; the edge and its flags follow as plain numbers.
  EXPECT_EQ(lines[1].rfind("DrawEdge(12,12,30,30,", 0), 0u);
  auto texts = rec.find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "&OK");
  // The colour comes from the DC's state at the time of the call, written red first.
  EXPECT_EQ(texts[0].get("color"), "FF0000");
  // The four sides of the rectangle come before the format flags.
  EXPECT_EQ(texts[0].args[4], static_cast<long>(DT_SINGLELINE | DT_CENTER));
  // The line's start is recorded too, taken from the position that MoveToEx set.
  EXPECT_EQ(rec.find("LineTo")[0].args, (std::vector<long>{1, 2, 5, 6}));
  rec.clear();
  NvGdiAttachRecorder(dc, nullptr);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The recorder was emptied and then detached, so the fill in between must leave no trace in it.
  EXPECT_EQ(rec.size(), 0u);
  DWORD before = NvGdiObjectCount();
  DeleteDC(dc);
  EXPECT_EQ(NvGdiObjectCount(), before - 2);  // the DC and its bitmap
}

}  // namespace
