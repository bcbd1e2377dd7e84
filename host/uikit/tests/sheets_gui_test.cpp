// The docking demo's two sheets on a private X server, opened as a user
// opens them: View > Customize... with a click on each of its tabs, and
// File > Options... with a click on a category of its tree. Once the demo
// says a page shows, every text the page reports (labels, buttons, edits,
// list items: the check list of the Toolbars page names its toolbars) has
// its letters in the screen's picture where the demo says it draws it. Each
// page's picture is saved for review.
#include "dockdemogui.h"

#include <win/gdi.h>
#include <win/gdisurface.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using demogui::Point;

struct Text {
  int left, top, right, bottom;
  std::string words;
};

// What the demo has said so far: where things are, and the texts of the
// page it last said shows.
struct Told {
  std::map<std::string, std::map<std::string, Point>> at;  // kind -> name -> point
  std::vector<std::string> tabs;                           // in their order
  std::string page;
  std::vector<Text> texts;
  std::vector<Text> pending;  // texts of a page not yet named
  bool Has(const std::string& kind, const std::string& name) const {
    auto k = at.find(kind);
    return k != at.end() && k->second.count(name) != 0;
  }
  Point Of(const std::string& kind, const std::string& name) const { return at.at(kind).at(name); }

  // Takes one line in; true at the end of a report ("ready") or of a page's
  // texts ("page NAME").
  bool Take(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "text") {
      Text t{};
      in >> t.left >> t.top >> t.right >> t.bottom;
      std::getline(in >> std::ws, t.words);
      pending.push_back(t);
      return false;
    }
    if (kind == "page") {
      std::getline(in >> std::ws, page);
      texts = std::move(pending);
      pending.clear();
      return true;
    }
    if (line == "ready") return true;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() < 2) return false;
    const std::string name = demogui::NameOf(words, 2);
    const Point p{std::atoi(words[words.size() - 2].c_str()), std::atoi(words[words.size() - 1].c_str())};
    if (kind == "tab" && std::find(tabs.begin(), tabs.end(), name) == tabs.end()) tabs.push_back(name);
    at[kind][name] = p;
    return false;
  }
};

// The screen as the X server shows it.
class Screen {
 public:
  explicit Screen(Display* dpy) : dpy_(dpy) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a);
    image_ = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(a.width),
                       static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  }
  ~Screen() {
    if (image_ != nullptr) XDestroyImage(image_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool Ok() const { return image_ != nullptr; }
  unsigned long At(int x, int y) const { return XGetPixel(image_, x, y) & 0xFFFFFF; }

  // How many pixels of the rectangle stand well apart from its most
  // frequent colour: the letters of a text on its ground.
  int Letters(const Text& t) const {
    const int l = std::max(t.left, 0), r = std::min(t.right, image_->width);
    const int top = std::max(t.top, 0), b = std::min(t.bottom, image_->height);
    std::map<unsigned long, int> count;
    for (int y = top; y < b; ++y)
      for (int x = l; x < r; ++x) ++count[At(x, y)];
    if (count.empty()) return 0;
    const unsigned long ground =
        std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int far = 0;
    for (const auto& [colour, n] : count) {
      int d = 0;
      for (int shift = 0; shift < 24; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF)));
      if (d >= 48) far += n;
    }
    return far;
  }

  // Saves the picture as a PNG for a look by eye.
  void Save(const std::string& path) const {
    uint32_t* bits = nullptr;
    HBITMAP bm = NvGdiCreateDib32(image_->width, image_->height, &bits);
    if (bm == nullptr) return;
    for (int y = 0; y < image_->height; ++y)
      for (int x = 0; x < image_->width; ++x) bits[static_cast<size_t>(y) * image_->width + x] = At(x, y);
    NvGdiSaveBitmapFile(bm, path.c_str());
    DeleteObject(bm);
  }

 private:
  Display* dpy_;
  XImage* image_ = nullptr;
};

class SheetsGui : public demogui::DemoOnX {
 protected:
  void SetUp() override {
    DemoOnX::SetUp();
    mkdir(KIT_REVIEW_DIR, 0755);
  }

  // Asks the demo where things are (Ctrl+E: a report once it has handled
  // everything before) and reads what it says, earlier reports first, until
  // `done` holds at the end of a report or of a page's texts.
  bool Until(nv::test::ChildProcess& demo, const std::function<bool()>& done) {
#ifdef NV_HAVE_XTEST
    nv::test::XKey(dpy, XK_e, XK_Control_L);
#endif
    for (;;) {
      const std::string line = demo.Line();
      if (line.find('<') != std::string::npos) return false;  // no answer, or the demo ended
      if (told_.Take(line) && done()) return true;
    }
  }

  // Every text of the page that has just shown has its letters on the
  // screen; the picture goes to the review folder.
  void ExpectPageShowsItsTexts(const std::string& review) {
    SCOPED_TRACE("page " + told_.page);
    ASSERT_FALSE(told_.texts.empty()) << "the page told no texts";
    const Screen screen(dpy);
    ASSERT_TRUE(screen.Ok());
    screen.Save(std::string(KIT_REVIEW_DIR) + "/" + review + ".png");
    for (const Text& t : told_.texts)
      EXPECT_GE(screen.Letters(t), 3) << "\"" << t.words << "\" at " << t.left << "," << t.top << " - " << t.right
                                      << "," << t.bottom;
  }

  void Click(Point p) {
#ifdef NV_HAVE_XTEST
    nv::test::XPointerTo(dpy, p.x, p.y);
    nv::test::XLeftButton(dpy, true);
    nv::test::XLeftButton(dpy, false);
#else
    (void)p;
#endif
  }

  Told told_;
};

TEST_F(SheetsGui, EveryPageOfBothSheetsShowsItsTexts) {
#ifdef NV_HAVE_XTEST
  nv::test::ChildProcess demo(UIKIT_DOCK_DEMO, {"--reset", "--events"}, env);
  ASSERT_TRUE(Until(demo, [&] { return told_.Has("menu", "View"); })) << "the demo did not start";
  // Each input below is handled, and what it shows painted, before the next.
  ASSERT_TRUE(Target());

  // View > Customize...: the sheet opens on its Commands page.
  Click(told_.Of("menu", "View"));
  ASSERT_TRUE(Until(demo, [&] { return told_.Has("item", "Customize..."); })) << "the View menu did not open";
  Click(told_.Of("item", "Customize..."));
  ASSERT_TRUE(Until(demo, [&] { return told_.page == "Commands"; })) << "the sheet did not open";
  ExpectPageShowsItsTexts("sheets-customize-Commands");
  const std::vector<std::string> tabs = told_.tabs;
  EXPECT_GE(tabs.size(), 5u);
  bool checkList = false;
  for (const std::string& tab : tabs) {
    if (tab == "Commands") continue;
    Click(told_.Of("tab", tab));
    ASSERT_TRUE(Until(demo, [&] { return told_.page == tab; })) << "the " << tab << " page did not show";
    ExpectPageShowsItsTexts("sheets-customize-" + tab);
    if (tab == "Toolbars") {
      // The check list names the demo's toolbars beside their boxes.
      checkList = std::any_of(told_.texts.begin(), told_.texts.end(),
                              [](const Text& t) { return t.words == "Menu Bar"; });
    }
  }
  EXPECT_TRUE(checkList) << "the Toolbars page did not list the menu bar";
  Click(told_.Of("close", ""));

  // File > Options...: the tree's first page, then Display's first page.
  told_.page.clear();
  Click(told_.Of("menu", "File"));
  ASSERT_TRUE(Until(demo, [&] { return told_.Has("item", "Options..."); })) << "the File menu did not open";
  Click(told_.Of("item", "Options..."));
  ASSERT_TRUE(Until(demo, [&] { return told_.page == "General" && told_.Has("sheetitem", "Display"); }))
      << "the options sheet did not open";
  ExpectPageShowsItsTexts("sheets-options-General");
  Click(told_.Of("sheetitem", "Display"));
  ASSERT_TRUE(Until(demo, [&] { return told_.page == "Colours"; })) << "the Display category did not open";
  ExpectPageShowsItsTexts("sheets-options-Colours");
  nv::test::XKey(dpy, XK_Escape);
  nv::test::XKey(dpy, XK_q, XK_Control_L);
  demo.Wait();
#endif
}

}  // namespace
