// CTrayIcon: the notification-area icon of a program with no main window. A
// hidden window receives the icon's callback message (1025) and the menu's
// commands and routes them to the object's virtual handlers.
//
// The notification area itself (adding, changing and deleting the icon, and
// the popup menu) is reached through TrayShell.cpp, the one place that talks
// to the platform's shell; the icon's state (shown, icon, tip) lives here.
#pragma once

#include <win32.h>
#include <win/user.h>
#include <win/windowimpl.h>

#include <string>

inline constexpr UINT WM_TRAY_CALLBACK = 1025;
inline constexpr UINT kTrayIconId = 1;

class CTrayIcon {
 public:
  // Loads icon and menu `id` of the program and string `id` as the tip
  // (default "Generic Tray Icon"), and shows the icon when asked.
  explicit CTrayIcon(UINT id = 0, bool show = false);
  virtual ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  virtual void OnCommand(UINT /*id*/) {}
  virtual void OnDoubleClick() {}
  virtual void OnLeftButtonDown() {}
  virtual void ShowMenu();
  virtual void OnNotify(WPARAM wParam, LPARAM lParam);

  bool Show(bool show);
  bool SetIcon(UINT id);
  void SetTip(const char* text);
  void Remove();

  bool IsShown() const { return m_bShown; }
  const char* Tip() const { return m_tip; }
  UINT IconId() const { return m_iconId; }
  HWND Window() const { return m_hWnd; }

 protected:
  bool m_bWindowCreated = false;
  bool m_bShown = false;
  HICON m_hIcon = nullptr;
  UINT m_iconId = 0;
  char m_tip[64] = "Generic Tray Icon";
  HWND m_hWnd = nullptr;
  UINT m_menuId = 0;  // the popup menu's resource, 0 when none was loaded
  std::string m_strClassName;

 private:
  // The hidden window: its icon callbacks and menu commands go to the icon.
  class CTrayWindow : public CWindowImplBase {
   public:
    explicit CTrayWindow(CTrayIcon* icon) : m_pIcon(icon) {}
    BEGIN_MSG_MAP(CTrayWindow)
      MESSAGE_HANDLER(WM_COMMAND, OnCommandMessage)
      MESSAGE_HANDLER(WM_TRAY_CALLBACK, OnTrayCallback)
    END_MSG_MAP()

   private:
    LRESULT OnCommandMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
      m_pIcon->OnCommand(LOWORD(wParam));
      return 0;
    }
    LRESULT OnTrayCallback(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
      m_pIcon->OnNotify(wParam, lParam);
      return 0;
    }
    CTrayIcon* m_pIcon;
  };

  bool CreateHiddenWindow();
  CTrayWindow m_window{this};
};

// The notification area as the tray icon uses it (TrayShell.cpp).
namespace tray_shell {
enum class Op { Add, Modify, Delete };
// Adds, changes or deletes the icon of `window`; false when that failed.
bool Notify(Op op, HWND window, UINT iconId, UINT callbackMessage, HICON icon, UINT iconResource, const char* tip);
// Shows the popup of menu resource `menuId` at the cursor, owned by `window`;
// the chosen command arrives as WM_COMMAND.
void TrackMenu(HWND window, UINT menuId);
// What the notification area shows now (for tests): shown, icon and tip.
struct State {
  bool shown = false;
  UINT iconResource = 0;
  std::string tip;
  int changes = 0;
};
State Current();
}  // namespace tray_shell
