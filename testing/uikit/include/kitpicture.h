// The picture check: what the screen shows of a dialog, a property sheet or
// any window of controls, read back from its window's surface on the
// headless display after the queue has run dry (every child painted in its
// own order, the way a user would see it).
//
//   kit::TemplateWindow shown(nullptr, "#16");        // a dialog template, opened bare
//   EXPECT_EQ(kit::CheckPicture(shown.Dialog()), kit::Faults{});
//   EXPECT_EQ(kit::CheckSheetPictures(sheet), kit::Faults{});  // each page in turn
//
// What it asks of each visible control:
//   - a label, button, edit, combo box, group box with text shows text
//     pixels (pixels that stand out from the control's own background) where
//     the control puts its text, that place is not covered by a window above
//     it (group boxes and frames let what lies below show), and the whole
//     text fits there (nothing cut off at the right or the bottom; for edits
//     only when they are read-only, an editable one scrolls);
//   - a push button has a label or a picture;
//   - a list box shows every visible item's text (beside the check box of a
//     check list), a tab control every tab's label, a tree every visible
//     item's label;
//   - a property sheet's current page is not bare: its place shows more
//     than one colour.
// Controls that draw themselves (owner-drawn buttons and labels, the
// framework's own windows) decide what they show and are not asked.
#pragma once

#include <win32.h>

#include <string>
#include <vector>

namespace kit {

using Faults = std::vector<std::string>;

// The faults of what the screen shows of `window` and every visible window
// inside it; empty when everything shows. Runs the queue until idle first.
Faults CheckPicture(HWND window);

// Every page of a property sheet in turn: made current (through the sheet,
// as a click on its tab does), checked as it shows then, again after the
// whole sheet was invalidated with all its children and repainted, and again
// after the tab control under the pages alone painted again.
// Each fault is prefixed with the page's title. `pages` (optional) receives
// how many pages were checked. The sheet is left on its first page.
Faults CheckSheetPictures(HWND sheet, int* pages = nullptr);

// The dialog templates of a module (nullptr: the program and the static
// libraries it links), as resource names ("#123" for numbers), in the
// order the resource table lists them.
std::vector<std::string> DialogTemplates(HMODULE module);

// A dialog template opened bare, as the user would see its texts: with a
// dialog procedure that does nothing, shown. A template of a child window
// (a property page, a dialog bar) is shown in a plain top-level window of
// its own size, without its caption, as a sheet shows its pages.
class TemplateWindow {
 public:
  TemplateWindow(HMODULE module, const std::string& name);
  ~TemplateWindow();
  TemplateWindow(const TemplateWindow&) = delete;
  TemplateWindow& operator=(const TemplateWindow&) = delete;

  // The dialog made from the template; null when it could not be made
  // (Why() says why).
  HWND Dialog() const { return dialog_; }
  const std::string& Why() const { return why_; }

 private:
  HWND host_ = nullptr;
  HWND dialog_ = nullptr;
  std::vector<unsigned char> copy_;
  std::string why_;
};

}  // namespace kit
