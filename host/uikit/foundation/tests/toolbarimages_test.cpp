// Image strips on the raster engine: loading and colour mapping per scheme,
// the drawing states, pre-multiplied alpha, mirroring on every load path,
// editing and saving user strips, shared views, regions and the clipboard.
// The strips are the test art of res/strips.txt: "grey4" (three 16 x 15
// images at 4 bits per pixel, resource 201) and "alpha32" (two images at 32
// bits with alpha, resource 202).
#include <gtest/gtest.h>
#include <win/testsandbox.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kitglobals.h"
#include "kittesting.h"
#include "kittoolbarimages.h"
#include "kitvisualmanager.h"

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

constexpr UINT kGrey4 = 201;
constexpr UINT kAlpha32 = 202;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGround = RGB(0, 200, 0);
constexpr int W = 16, H = 15;

std::string StripFile(const char* name) { return std::string(NV_TEST_STRIPS) + "/" + name + ".bmp"; }

// A bitmap file's pixels as drawn, read with the platform's reader (no
// colour mapping), row-major; alpha in the top byte.
struct Raw {
  int cx = 0, cy = 0;
  std::vector<uint32_t> px;
  COLORREF At(int x, int y) const {
    const uint32_t p = px[y * cx + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  BYTE Alpha(int x, int y) const { return static_cast<BYTE>(px[y * cx + x] >> 24); }
};

Raw ReadRaw(const std::string& path) {
  Raw raw;
  HBITMAP hbm = NvGdiLoadBitmapFile(path.c_str(), LR_CREATEDIBSECTION);
  if (!hbm) return raw;
  BITMAP info{};
  ::GetObject(hbm, sizeof info, &info);
  raw.cx = info.bmWidth;
  raw.cy = info.bmHeight;
  raw.px.resize(static_cast<size_t>(raw.cx) * raw.cy);
  BITMAPINFO bi = NvGdiDib32Info(raw.cx, raw.cy);
  ::GetDIBits(nullptr, hbm, 0, raw.cy, raw.px.data(), &bi, DIB_RGB_COLORS);
  ::DeleteObject(hbm);
  return raw;
}

COLORREF Premultiplied(COLORREF c, BYTE a) {
  return RGB(GetRValue(c) * a / 255, GetGValue(c) * a / 255, GetBValue(c) * a / 255);
}

bool Near(COLORREF a, COLORREF b, int tolerance = 2) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class ImagesTest : public ::testing::Test {
 protected:
  void TearDown() override { CKitToolBarImages::EnableMirroring(FALSE); }
  // The 4-bit strip from its resource with a magenta transparent colour.
  static void LoadGrey(CKitToolBarImages& strip) {
    strip.SetImageSize(CSize(W, H));
    ASSERT_TRUE(strip.Load(kGrey4));
    strip.SetTransparentColor(kMagenta);
  }
  // Draws one image of the strip at (2, 2) of a ground-filled DC.
  static void DrawOne(CKitToolBarImages& strip, kit::MemDC& dc, int image, BOOL hilite, BOOL disabled,
                      BOOL indeterminate, BOOL shadow, BOOL inactive = FALSE, BOOL fadePass = FALSE) {
    dc.Fill(kGround);
    CKitImageDrawState ds;
    ASSERT_TRUE(strip.BeginDraw(ds, CSize(0, 0), fadePass));
    EXPECT_TRUE(strip.DrawImage(&dc.cdc(), 2, 2, image, hilite, disabled, indeterminate, shadow, inactive));
    strip.EndDraw(ds);
  }
  Raw grey_ = ReadRaw(StripFile("grey4"));
  Raw alpha_ = ReadRaw(StripFile("alpha32"));
};

// The standard greys of 16-colour art follow the scheme on loading, and a
// saved copy holds the standard colours again.
TEST_F(ImagesTest, GreysFollowEachSchemeAndSaveBack) {
  ASSERT_EQ(grey_.cx, 3 * W);
  nv::test::TempDir tmp;
  for (kit::Scheme scheme : {kit::Scheme::ClassicGrey, kit::Scheme::Coloured, kit::Scheme::BlackHighContrast}) {
    SCOPED_TRACE(kit::SchemeName(scheme));
    kit::SchemeScope scope(scheme);
    const bool highContrast = scheme == kit::Scheme::BlackHighContrast;
    // A high-contrast scheme maps all four standard colours; otherwise the
    // two greys go to the 3-D shadow and face colours.
    auto expected = [&](COLORREF raw) {
      if (highContrast) return CKitToolBarImages::MapToSysColor(raw);
      if (raw == RGB(128, 128, 128)) return ::GetSysColor(COLOR_BTNSHADOW);
      if (raw == RGB(192, 192, 192)) return ::GetSysColor(COLOR_BTNFACE);
      return raw;
    };
    CKitToolBarImages strip;
    strip.SetImageSize(CSize(W, H));
    ASSERT_TRUE(strip.Load(kGrey4));
    EXPECT_EQ(strip.GetCount(), 3);
    EXPECT_EQ(strip.GetBitsPerPixel(), 4);
    EXPECT_EQ(strip.GetFirstImageOfResource(kGrey4), 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < 3 * W; ++x) ASSERT_EQ(strip.GetPixel(x, y), expected(grey_.At(x, y))) << x << "," << y;

    // The same art as a user strip, written to a new file: the colour table
    // holds the standard colours, so the file reads back as drawn.
    const std::string copy = tmp / "copy.bmp";
    CKitToolBarImages user;
    user.SetImageSize(CSize(W, H));
    ASSERT_TRUE(user.LoadFromFile(StripFile("grey4").c_str()));
    ASSERT_TRUE(user.Save(copy.c_str()));
    const Raw back = ReadRaw(copy);
    ASSERT_EQ(back.cx, grey_.cx);
    if (!highContrast) {  // black and white collapse onto each other there
      EXPECT_EQ(back.px, grey_.px);
    }
    std::ifstream in(copy, std::ios::binary);
    std::vector<char> head(30);
    in.read(head.data(), 30);
    EXPECT_EQ(head[28], 4) << "saved with the strip's own depth";
  }
}

TEST_F(ImagesTest, LoadingKeepsOrRefuses) {
  CKitToolBarImages strip;
  LoadGrey(strip);
  const COLORREF before = strip.GetPixel(20, 5);
  // Appending: a second resource goes right of the first, once.
  ASSERT_TRUE(strip.Load(kAlpha32, nullptr, TRUE));
  EXPECT_EQ(strip.GetCount(), 5);
  EXPECT_EQ(strip.GetFirstImageOfResource(kAlpha32), 3);
  EXPECT_EQ(strip.GetBitsPerPixel(), 32) << "the deepest depth is kept";
  ASSERT_TRUE(strip.Load(kAlpha32, nullptr, TRUE));
  EXPECT_EQ(strip.GetCount(), 5) << "an appended resource is not appended again";

  // Missing resources and damaged files change nothing.
  EXPECT_FALSE(strip.Load(31999));
  EXPECT_FALSE(strip.Load(31999, nullptr, TRUE));
  nv::test::TempDir tmp;
  const std::string cut = tmp / "cut.bmp";
  {
    std::ifstream in(StripFile("grey4"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(cut, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  EXPECT_FALSE(strip.LoadFromFile(cut.c_str()));
  EXPECT_FALSE(strip.LoadFromFile((tmp / "none.bmp").c_str()));
  EXPECT_EQ(strip.GetCount(), 5);
  EXPECT_EQ(strip.GetPixel(20, 5), before);
  EXPECT_FALSE(strip.IsUserImagesList());

  // A shared view refuses every change.
  CKitToolBarImages view;
  strip.ShareImages(view);
  EXPECT_TRUE(view.IsShared());
  EXPECT_TRUE(view.IsReadOnly());
  EXPECT_EQ(view.GetCount(), 5);
  EXPECT_EQ(view.GetPixel(20, 5), before);
  EXPECT_FALSE(view.Load(kGrey4));
  EXPECT_FALSE(view.LoadFromFile(StripFile("grey4").c_str()));
  EXPECT_EQ(view.AddImage(strip.GetBitmapHandle()), -1);
  EXPECT_FALSE(view.ReplaceColor(FALSE, kMagenta, kGround));
  EXPECT_FALSE(view.Mirror());
  EXPECT_FALSE(strip.CopyTo(view));
  view.Clear();
  EXPECT_EQ(view.GetCount(), 5) << "a shared view is not cleared";
  EXPECT_EQ(strip.GetPixel(20, 5), before);
}

TEST_F(ImagesTest, AlphaIsPreMultipliedOnEveryLoadPath) {
  ASSERT_EQ(alpha_.cx, 2 * W);
  auto check = [&](const CKitToolBarImages& strip, int firstColumn, const char* path, int tolerance = 0) {
    SCOPED_TRACE(path);
    int semi = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < 2 * W; ++x) {
        const BYTE a = alpha_.Alpha(x, y);
        semi += a > 0 && a < 255;
        ASSERT_EQ(strip.GetAlpha(firstColumn + x, y), a) << x << "," << y;
        ASSERT_TRUE(Near(strip.GetPixel(firstColumn + x, y), Premultiplied(alpha_.At(x, y), a), tolerance))
            << x << "," << y;
      }
    EXPECT_GT(semi, 20);
  };
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  CKitToolBarImages fromResource;
  fromResource.SetImageSize(CSize(W, H));
  ASSERT_TRUE(fromResource.Load(kAlpha32));
  check(fromResource, 0, "resource");
  // A colour change reloads the resources: still pre-multiplied once.
  fromResource.OnSysColorChange();
  check(fromResource, 0, "after a colour change");

  CKitToolBarImages appended;
  LoadGrey(appended);
  ASSERT_TRUE(appended.Load(kAlpha32, nullptr, TRUE));
  appended.OnSysColorChange();
  check(appended, 3 * W, "appended, after a colour change");

  CKitToolBarImages fromFile;
  fromFile.SetImageSize(CSize(W, H));
  ASSERT_TRUE(fromFile.LoadFromFile(StripFile("alpha32").c_str()));
  check(fromFile, 0, "file");
  fromFile.OnSysColorChange();
  check(fromFile, 0, "file after a colour change");

  // Saved and loaded again: the file holds straight alpha.
  nv::test::TempDir tmp;
  ASSERT_TRUE(fromFile.Save((tmp / "alpha.bmp").c_str()));
  CKitToolBarImages again;
  again.SetImageSize(CSize(W, H));
  ASSERT_TRUE(again.LoadFromFile((tmp / "alpha.bmp").c_str()));
  check(again, 0, "saved and loaded", 1);  // straight alpha is rounded once
}

TEST_F(ImagesTest, EveryImageIsMirroredOnceOnEveryLoadPath) {
  CKitToolBarImages plain;
  LoadGrey(plain);
  ASSERT_TRUE(plain.Load(kAlpha32, nullptr, TRUE));
  auto mirrored = [&](const CKitToolBarImages& strip, int count, const char* path) {
    SCOPED_TRACE(path);
    ASSERT_EQ(strip.GetCount(), count);
    for (int cell = 0; cell < count; ++cell)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(strip.GetPixel(cell * W + x, y), plain.GetPixel(cell * W + W - 1 - x, y))
              << "image " << cell << " at " << x << "," << y;
  };
  CKitToolBarImages::EnableMirroring(TRUE);
  CKitToolBarImages strip;
  LoadGrey(strip);
  mirrored(strip, 3, "resource");
  ASSERT_TRUE(strip.Load(kAlpha32, nullptr, TRUE));
  mirrored(strip, 5, "appended");
  strip.OnSysColorChange();
  mirrored(strip, 5, "reloaded after a colour change");

  CKitToolBarImages file;
  file.SetImageSize(CSize(W, H));
  ASSERT_TRUE(file.LoadFromFile(StripFile("grey4").c_str()));
  mirrored(file, 3, "file");
  file.OnSysColorChange();
  mirrored(file, 3, "file after a colour change");
}

TEST_F(ImagesTest, DrawingStates) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  CKitToolBarImages strip;
  LoadGrey(strip);
  kit::MemDC dc(W + 6, H + 6, kGround);
  const int image = 1;  // the arrow: black with a shadow-grey edge
  auto src = [&](int x, int y) { return strip.GetPixel(image * W + x, y); };
  auto isInk = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    const COLORREF c = src(x, y);
    return c != kMagenta && c != ::GetSysColor(COLOR_BTNHIGHLIGHT);
  };

  EXPECT_FALSE(strip.DrawImage(&dc.cdc(), 0, 0, 0)) << "outside a pass";
  {
    CKitImageDrawState ds;
    ASSERT_TRUE(strip.BeginDraw(ds));
    EXPECT_FALSE(strip.DrawImage(&dc.cdc(), 0, 0, -1));
    EXPECT_FALSE(strip.DrawImage(&dc.cdc(), 0, 0, 3)) << "an index equal to the count";
    strip.EndDraw(ds);
  }

  struct Case {
    const char* name;
    BOOL hilite, disabled, indeterminate, shadow;
    std::function<COLORREF(int, int)> expected;
  };
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), hilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF light = CLR_INVALID;
  {
    kit::MemDC probe(1, 1);
    probe.cdc().FillRect(CRect(0, 0, 1, 1), &globalData.brLight);
    light = probe.Pixel(0, 0);
  }
  const std::vector<Case> cases = {
      {"normal", FALSE, FALSE, FALSE, FALSE,
       [&](int x, int y) { return src(x, y) == kMagenta ? kGround : src(x, y); }},
      // Embossed: the highlight copy one pixel down and right under the shadow copy.
      {"disabled", FALSE, TRUE, FALSE, FALSE,
       [&](int x, int y) { return isInk(x, y) ? shadow : isInk(x - 1, y - 1) ? hilite : kGround; }},
      {"shadow", FALSE, FALSE, FALSE, TRUE, [&](int x, int y) { return isInk(x, y) ? shadow : kGround; }},
      // Only the background around the image is painted.
      {"highlighted", TRUE, FALSE, FALSE, FALSE, [&](int x, int y) { return isInk(x, y) ? kGround : light; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawOne(strip, dc, image, c.hilite, c.disabled, c.indeterminate, c.shadow);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(dc.Pixel(2 + x, 2 + y), c.expected(x, y)) << x << "," << y;
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, W + 6, 2), kGround)) << "nothing above the image";
  }

  // Shadows need more than 256 colours: nothing is drawn, and that is no failure.
  {
    kit::SchemeScope eight(kit::Scheme::EightBit);
    DrawOne(strip, dc, image, FALSE, FALSE, FALSE, TRUE);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, W + 6, H + 6), kGround));
  }

  // Faded: inactive images of a fading pass come lighter, active ones as they are.
  DrawOne(strip, dc, 0, FALSE, FALSE, FALSE, FALSE, TRUE, TRUE);
  int lighter = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const COLORREF s = src(x, y) == kMagenta ? kGround : strip.GetPixel(x, y);
      const COLORREF d = dc.Pixel(2 + x, 2 + y);
      if (strip.GetPixel(x, y) == kMagenta) {
        ASSERT_EQ(d, kGround);
        continue;
      }
      ASSERT_GE(GetRValue(d) + GetGValue(d) + GetBValue(d), GetRValue(s) + GetGValue(s) + GetBValue(s));
      lighter += d != s;
    }
  EXPECT_GT(lighter, 50);
  DrawOne(strip, dc, 0, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(dc.Pixel(2 + x, 2 + y), strip.GetPixel(x, y) == kMagenta ? kGround : strip.GetPixel(x, y));
}

TEST_F(ImagesTest, AlphaImagesBlend) {
  CKitToolBarImages strip;
  strip.SetImageSize(CSize(W, H));
  ASSERT_TRUE(strip.Load(kAlpha32));
  strip.SetTransparentColor(kMagenta);  // never used by alpha strips
  kit::MemDC dc(W + 6, H + 6, kGround);
  // source-over with a constant alpha: result = s * k + d * (1 - a * k)
  auto blend = [&](int x, int y, int k) {
    const COLORREF s = strip.GetPixel(x, y);
    const int a = strip.GetAlpha(x, y);
    auto ch = [&](int sc, int dc) { return (sc * k + dc * (255 * 255 - a * k) / 255) / 255; };
    return RGB(ch(GetRValue(s), GetRValue(kGround)), ch(GetGValue(s), GetGValue(kGround)),
               ch(GetBValue(s), GetBValue(kGround)));
  };
  const struct {
    const char* name;
    BOOL disabled, inactive;
    int k;
  } cases[] = {{"normal", FALSE, FALSE, 255}, {"disabled", TRUE, FALSE, 127}, {"faded", FALSE, TRUE, 150}};
  // A 32-bit strip fades only with a faded copy made on request.
  strip.m_bAlwaysFade = TRUE;
  ASSERT_TRUE(strip.UpdateFadedImage());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dc.Fill(kGround);
    CKitImageDrawState ds;
    ASSERT_TRUE(strip.BeginDraw(ds, CSize(0, 0), c.inactive));
    EXPECT_TRUE(strip.DrawImage(&dc.cdc(), 2, 2, 0, FALSE, c.disabled, FALSE, FALSE, c.inactive));
    strip.EndDraw(ds);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_TRUE(Near(dc.Pixel(2 + x, 2 + y), blend(x, y, c.k)))
            << x << "," << y << " " << std::hex << dc.Pixel(2 + x, 2 + y) << " " << blend(x, y, c.k);
  }
}

TEST_F(ImagesTest, ScaledPass) {
  CKitToolBarImages strip;
  LoadGrey(strip);
  kit::MemDC dc(2 * W + 4, 2 * H + 4, kGround);
  CKitImageDrawState ds;
  ASSERT_TRUE(strip.BeginDraw(ds, CSize(2 * W, 2 * H)));
  EXPECT_EQ(strip.GetImageSize(TRUE), CSize(2 * W, 2 * H));
  EXPECT_TRUE(strip.DrawImage(&dc.cdc(), 0, 0, 2));
  strip.EndDraw(ds);
  EXPECT_EQ(strip.GetImageSize(TRUE), CSize(0, 0));
  for (int y = 0; y < 2 * H; ++y)
    for (int x = 0; x < 2 * W; ++x) {
      const COLORREF s = strip.GetPixel(2 * W + x / 2, y / 2);
      ASSERT_EQ(dc.Pixel(x, y), s == kMagenta ? kGround : s) << x << "," << y;
    }
}

TEST_F(ImagesTest, ColourOperations) {
  kit::SchemeScope scheme(kit::Scheme::ClassicGrey);
  CKitToolBarImages strip;
  LoadGrey(strip);
  CKitToolBarImages copy;
  ASSERT_TRUE(strip.CopyTo(copy));
  EXPECT_EQ(copy.GetCount(), 3);
  EXPECT_FALSE(copy.ReplaceColor(FALSE, RGB(0, 0, 0))) << "a source colour needs a target";
  ASSERT_TRUE(copy.ReplaceColor(FALSE, RGB(0, 0, 0), RGB(10, 20, 30)));
  // RGBQUAD order names the same colours with red and blue exchanged.
  ASSERT_TRUE(copy.ReplaceColor(TRUE, RGB(0, 0, 255), RGB(40, 50, 60)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 3 * W; ++x) {
      const COLORREF s = strip.GetPixel(x, y);
      const COLORREF want = s == RGB(0, 0, 0) ? RGB(10, 20, 30) : s == RGB(255, 0, 0) ? RGB(60, 50, 40) : s;
      ASSERT_EQ(copy.GetPixel(x, y), want) << x << "," << y;
    }

  // Greying keeps the transparent colour and leaves no colour in the rest.
  ASSERT_TRUE(copy.ConvertToGray(100));
  EXPECT_TRUE(copy.IsGrayed());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 3 * W; ++x) {
      const COLORREF c = copy.GetPixel(x, y);
      if (strip.GetPixel(x, y) == kMagenta) {
        ASSERT_EQ(c, kMagenta);
        continue;
      }
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
    }
  // Shifting red toward blue turns the red corner blue and leaves greys grey.
  CKitToolBarImages shifted;
  ASSERT_TRUE(strip.CopyTo(shifted));
  ASSERT_TRUE(shifted.ShiftImageColors(RGB(255, 0, 0), RGB(0, 0, 255)));
  const COLORREF corner = shifted.GetPixel(3, 3);
  EXPECT_GT(GetBValue(corner), 200);
  EXPECT_LT(GetRValue(corner), 50);
  EXPECT_EQ(shifted.GetPixel(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(shifted.GetPixel(0, 0), kMagenta);
}

TEST_F(ImagesTest, EditingUserStrips) {
  nv::test::TempDir tmp;
  const std::string path = tmp / "user.bmp";
  std::filesystem::copy_file(StripFile("grey4"), path);
  CKitToolBarImages user;
  user.SetImageSize(CSize(W, H));
  ASSERT_TRUE(user.LoadFromFile(path.c_str()));
  EXPECT_TRUE(user.IsUserImagesList());
  EXPECT_FALSE(user.IsModified());
  EXPECT_TRUE(user.Save()) << "an unchanged strip writes nothing and succeeds";

  CKitToolBarImages original;
  ASSERT_TRUE(user.CopyTo(original));
  ASSERT_TRUE(user.DeleteImage(0));
  EXPECT_EQ(user.GetCount(), 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x) ASSERT_EQ(user.GetPixel(x, y), original.GetPixel(W + x, y));
  EXPECT_FALSE(user.DeleteImage(2));

  // An image of a bitmap replaces image 1 in place.
  CBitmap bmp;
  HDC screen = ::GetDC(nullptr);
  bmp.CreateCompatibleBitmap(CDC::FromHandle(screen), W, H);
  ::ReleaseDC(nullptr, screen);
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, W, H, RGB(1, 2, 3));
    dc.SelectObject(old);
  }
  ASSERT_TRUE(user.UpdateImage(1, static_cast<HBITMAP>(bmp.GetSafeHandle())));
  EXPECT_EQ(user.GetPixel(W + 5, 5), RGB(1, 2, 3));
  EXPECT_EQ(user.AddImage(static_cast<HBITMAP>(bmp.GetSafeHandle())), 2);
  EXPECT_EQ(user.AddImage(nullptr), -1);
  EXPECT_EQ(user.GetCount(), 3);
  EXPECT_TRUE(user.IsModified());
  ASSERT_TRUE(user.Save());
  EXPECT_FALSE(user.IsModified());
  CKitToolBarImages back;
  back.SetImageSize(CSize(W, H));
  ASSERT_TRUE(back.LoadFromFile(path.c_str()));
  EXPECT_EQ(back.GetCount(), 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 3 * W; ++x) ASSERT_EQ(back.GetPixel(x, y), user.GetPixel(x, y)) << x << "," << y;

  // Resource strips are not edited image by image or saved; read-only files are not written.
  CKitToolBarImages resource;
  LoadGrey(resource);
  EXPECT_FALSE(resource.UpdateImage(0, static_cast<HBITMAP>(bmp.GetSafeHandle())));
  EXPECT_FALSE(resource.DeleteImage(0));
  EXPECT_FALSE(resource.Save((tmp / "resource.bmp").c_str()));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  CKitToolBarImages readOnly;
  readOnly.SetImageSize(CSize(W, H));
  ASSERT_TRUE(readOnly.LoadFromFile(path.c_str()));
  EXPECT_TRUE(readOnly.IsReadOnly());
  EXPECT_FALSE(readOnly.Save((tmp / "other.bmp").c_str()));
}

TEST_F(ImagesTest, RegionsMasksAndIcons) {
  CKitToolBarImages strip;
  LoadGrey(strip);
  // Image 2 alone, as a bitmap: the region leaves out every magenta pixel.
  CKitToolBarImages single;
  ASSERT_TRUE(strip.CopyTo(single));
  HRGN rgn = CKitToolBarImages::CreateRegionFromImage(single.GetBitmapHandle(), kMagenta);
  ASSERT_NE(rgn, nullptr);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 3 * W; ++x)
      ASSERT_EQ(::PtInRegion(rgn, x, y) != FALSE, strip.GetPixel(x, y) != kMagenta) << x << "," << y;
  ::DeleteObject(rgn);
  EXPECT_EQ(CKitToolBarImages::CreateRegionFromImage(nullptr, kMagenta), nullptr);

  HBITMAP mask = strip.GetMask(2);
  ASSERT_NE(mask, nullptr);
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), mask);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(::GetPixel(dc.GetSafeHdc(), x, y) == RGB(255, 255, 255), strip.GetPixel(2 * W + x, y) == kMagenta)
            << x << "," << y;
    ::SelectObject(dc.GetSafeHdc(), old);
  }
  ::DeleteObject(mask);

  HICON icon = strip.ExtractIcon(2);
  ASSERT_NE(icon, nullptr);
  ::DestroyIcon(icon);
  EXPECT_EQ(strip.ExtractIcon(3), nullptr);
}

TEST_F(ImagesTest, IconsAndImageLists) {
  CKitToolBarImages strip;
  LoadGrey(strip);
  // An icon of an image, appended to another strip on the button face.
  CKitToolBarImages icons;
  icons.SetImageSize(CSize(W, H));
  HICON icon = strip.ExtractIcon(1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icons.AddIcon(icon), 0);
  EXPECT_EQ(icons.AddIcon(icon), 1);
  ::DestroyIcon(icon);
  EXPECT_EQ(icons.GetCount(), 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const COLORREF s = strip.GetPixel(W + x, y);
      ASSERT_EQ(icons.GetPixel(W + x, y), s == kMagenta ? globalData.clrBtnFace : s) << x << "," << y;
    }

  // An image list becomes a strip of its images.
  HIMAGELIST list = ImageList_Create(W, H, ILC_COLOR24 | ILC_MASK, 3, 0);
  ImageList_AddMasked(list, strip.GetBitmapHandle(), kMagenta);
  ASSERT_EQ(ImageList_GetImageCount(list), 3);
  CKitToolBarImages fromList;
  ASSERT_TRUE(fromList.LoadFromImageList(list));
  ImageList_Destroy(list);
  EXPECT_EQ(fromList.GetCount(), 3);
  EXPECT_EQ(fromList.GetImageSize(), CSize(W, H));
  EXPECT_EQ(fromList.GetPixel(2 * W + 3, 3), strip.GetPixel(2 * W + 3, 3));
  EXPECT_EQ(fromList.GetPixel(0, 0), globalData.clrBtnFace) << "masked pixels on the button face";
}

class FailingClipboardImages : public CKitToolBarImages {
 protected:
  HANDLE SetClipboardBitmap(HBITMAP) override {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
};

TEST_F(ImagesTest, ClipboardCopy) {
  nv::test::ScriptedMessageBoxes boxes;
  CKitToolBarImages strip;
  LoadGrey(strip);
  ASSERT_TRUE(strip.CopyImageToClipboard(2));
  EXPECT_EQ(boxes.Count(), 0u);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  auto hbm = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
  ASSERT_NE(hbm, nullptr);
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), hbm);
    // The image on the button face.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const COLORREF s = strip.GetPixel(2 * W + x, y);
        ASSERT_EQ(::GetPixel(dc.GetSafeHdc(), x, y), s == kMagenta ? globalData.clrBtnFace : s) << x << "," << y;
      }
    ::SelectObject(dc.GetSafeHdc(), old);
  }
  ::CloseClipboard();

  // A clipboard that refuses the data is a failure the user is told about.
  FailingClipboardImages failing;
  LoadGrey(failing);
  EXPECT_FALSE(failing.CopyImageToClipboard(0));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Can't copy bitmap image into the clipboard!");
  EXPECT_EQ(::GetOpenClipboardWindow(), nullptr) << "the clipboard is closed again";
  EXPECT_FALSE(strip.CopyImageToClipboard(3));
  EXPECT_EQ(boxes.Count(), 2u);
}

}  // namespace
