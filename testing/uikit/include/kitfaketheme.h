// A visual style for tests. Installed into the optional-services table for
// the life of the object (the previous entries come back afterwards), it
// answers the theme entry points from tables the test fills:
//
//   kit::FakeThemeProvider theme;                     // "Luna.style", "NormalColor"
//   theme.SetColor("TOOLBAR", 0, 0, 3802, RGB(1, 2, 3));
//   theme.SetClassMissing("TAB");
//   ... draw ...
//   theme.Draws()                                      // every DrawThemeBackground, in order
//
// Each drawn part is painted as a flat colour that depends only on the part
// and the state (PartColour), so a pixel test sees where it drew.
#pragma once

#include <mfc.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kitglobals.h"

namespace kit {

class FakeThemeProvider {
 public:
  struct Draw {
    std::string cls;
    int part, state;
    CRect rect;
  };
  // Which entry points the provider offers.
  enum Entry : unsigned {
    kOpen = 1, kClose = 2, kDrawBackground = 4, kGetColor = 8, kGetSysColor = 16, kGetThemeName = 32,
    kGetWindowTheme = 64, kDrawParentBackground = 128, kAll = 255
  };

  explicit FakeThemeProvider(unsigned entries = kAll);
  ~FakeThemeProvider();
  FakeThemeProvider(const FakeThemeProvider&) = delete;
  FakeThemeProvider& operator=(const FakeThemeProvider&) = delete;

  void SetThemeName(const std::string& file, const std::string& scheme) {
    file_ = file;
    scheme_ = scheme;
  }
  void SetThemeNameFails(bool fails) { nameFails_ = fails; }
  // A colour property; a read of one not set fails.
  void SetColor(const std::string& cls, int part, int state, int prop, COLORREF color) {
    colors_[std::make_tuple(cls, part, state, prop)] = color;
  }
  void ClearColors() { colors_.clear(); }
  void SetClassMissing(const std::string& cls) { missing_.insert(cls); }
  // The five colour hints a standard scheme's palette is read from: BUTTON
  // part 1 and part 2 accent (3823), WINDOW part 18 fill (3821), BUTTON part 2
  // border (3822) and BUTTON part 1 state 5 accent, set to kAccents.
  static constexpr COLORREF kAccents[5] = {RGB(200, 120, 40), RGB(60, 140, 220), RGB(250, 230, 180),
                                           RGB(20, 60, 130), RGB(120, 160, 210)};
  void SetAccents();
  // A window with a theme of its own: GetWindowTheme answers one for it
  // (other windows have none).
  void SetWindowThemed(HWND hwnd) { themedWindows_.insert(hwnd); }

  int Opens(const std::string& cls) const;
  int Closes(const std::string& cls) const;
  int OpenNow() const;  // handles opened and not yet closed
  const std::vector<Draw>& Draws() const { return draws_; }
  void ClearDraws() { draws_.clear(); }

  static COLORREF PartColour(int part, int state) {
    return RGB(40 + part * 20, 40 + state * 20, 200);
  }

 private:
  static FakeThemeProvider* current_;
  static HTHEME WINAPI Open(HWND, LPCWSTR cls);
  static HRESULT WINAPI Close(HTHEME);
  static HRESULT WINAPI DrawBackground(HTHEME, HDC, int, int, const RECT*, const RECT*);
  static HRESULT WINAPI GetColor(HTHEME, int, int, int, COLORREF*);
  static COLORREF WINAPI GetSysColor(HTHEME, int);
  static HRESULT WINAPI GetThemeName(LPWSTR, int, LPWSTR, int, LPWSTR, int);
  static HTHEME WINAPI GetWindowTheme(HWND);
  static HRESULT WINAPI DrawParentBackground(HWND, HDC, const RECT*);

  KitOptionalServices saved_;
  HRESULT(WINAPI* savedGlobalParent_)(HWND, HDC, const RECT*) = nullptr;
  std::string file_ = "C:\\Themes\\Luna\\Luna.style";
  std::string scheme_ = "NormalColor";
  bool nameFails_ = false;
  std::map<std::tuple<std::string, int, int, int>, COLORREF> colors_;
  std::set<std::string> missing_;
  std::set<HWND> themedWindows_;
  std::pair<std::string, bool> windowTheme_{"WINDOW", true};  // the handle GetWindowTheme answers
  std::map<std::string, int> opens_, closes_;
  // Handles point into this list; a handle stays valid (and names its
  // class) until the provider goes.
  std::vector<std::unique_ptr<std::pair<std::string, bool>>> handles_;
  std::vector<Draw> draws_;
};

}  // namespace kit
