// Drop target registration and the drag loop.
#include <com/datatransfer.h>
#include <win/clock.h>
#include <win/sync.h>
#include <win/userwait.h>

#include <map>
#include <vector>
#include <mutex>

namespace {

struct Registry {
  std::mutex m;
  std::map<HWND, IDropTarget*> targets;
};
Registry& Targets() {
  static Registry* r = new Registry;
  return *r;
}

// Targets of windows that are gone are let go the next time the table is
// touched (a window destroyed without RevokeDragDrop).
void PurgeDeadLocked(std::vector<IDropTarget*>* release) {
  auto& t = Targets().targets;
  for (auto it = t.begin(); it != t.end();) {
    if (!IsWindow(it->first)) {
      release->push_back(it->second);
      it = t.erase(it);
    } else {
      ++it;
    }
  }
}

void ReleaseAll(const std::vector<IDropTarget*>& targets) {
  for (IDropTarget* t : targets) t->Release();
}

// The registered window at a screen point: the window there or its nearest
// registered ancestor within its top-level window. Returns a held target.
IDropTarget* TargetAt(POINT pt, HWND* window) {
  *window = nullptr;
  HWND w = WindowFromPoint(pt);
  std::lock_guard<std::mutex> lock(Targets().m);
  for (; w; w = (GetWindowLong(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    auto it = Targets().targets.find(w);
    if (it != Targets().targets.end()) {
      *window = w;
      it->second->AddRef();
      return it->second;
    }
  }
  return nullptr;
}

DWORD KeyState() {
  DWORD k = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) k |= MK_CONTROL;
  if (GetKeyState(VK_MENU) & 0x8000) k |= MK_ALT;
  return k;
}

HCURSOR DefaultCursor(DWORD effect) {
  if (effect & DROPEFFECT_MOVE) return LoadCursor(nullptr, IDC_ARROW);
  if (effect & DROPEFFECT_COPY) return LoadCursor(nullptr, IDC_CROSS);
  if (effect & DROPEFFECT_LINK) return LoadCursor(nullptr, IDC_HAND);
  return LoadCursor(nullptr, IDC_NO);
}

// The hidden window that holds the capture while the loop runs.
HWND CreateTracker() {
  static const char* cls = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "NvDragTracker";
    RegisterClass(&wc);
    return "NvDragTracker";
  }();
  return CreateWindowEx(0, cls, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

class DragLoop {
 public:
  DragLoop(IDataObject* data, IDropSource* source, DWORD ok) : data_(data), source_(source), ok_(ok) {}
  ~DragLoop() { SetTarget(nullptr, nullptr); }

  HRESULT Run(DWORD* effectOut) {
    HWND tracker = CreateTracker();
    if (!tracker) return E_OUTOFMEMORY;
    SetCapture(tracker);
    GetCursorPos(&pt_);
    keys_ = KeyState();
    Update();
    bool escape = false;
    bool pending = false;  // input the source has judged and the target not yet seen
    HRESULT result = DRAGDROP_S_CANCEL;
    for (;;) {
      HRESULT hr = source_->QueryContinueDrag(escape, keys_);
      escape = false;
      if (hr == DRAGDROP_S_DROP) {
        *effectOut = Drop();
        result = DRAGDROP_S_DROP;
        break;
      }
      if (hr != S_OK) {
        result = hr == DRAGDROP_S_CANCEL || FAILED(hr) ? hr : DRAGDROP_S_CANCEL;
        break;
      }
      if (pending) {
        Update();
        pending = false;
      }
      bool judge = false, quit = false;
      bool changed = Pump(&escape, &quit, &judge);
      if (quit || GetCapture() != tracker) break;  // cancelled from outside
      if (!changed && !judge && !escape) {
        DWORD since = GetTickCount() - lastOver_;
        if (since < nv::com::kDragOverIntervalMs) {
          nv::WaitServing(0, nullptr, 0, nv::com::kDragOverIntervalMs - since, QS_ALLINPUT);
          changed = Pump(&escape, &quit, &judge);
          if (quit || GetCapture() != tracker) break;
        }
      }
      // A button or Escape may end the drag: the source judges it before
      // the target is asked again.
      if (judge || escape) {
        pending = changed;
        continue;
      }
      if (changed || GetTickCount() - lastOver_ >= nv::com::kDragOverIntervalMs) Update();
    }
    SetTarget(nullptr, nullptr);  // a target still entered hears DragLeave
    if (GetCapture() == tracker) ReleaseCapture();
    DestroyWindow(tracker);
    return result;
  }

 private:
  // Takes the waiting messages; input is the loop's own, the rest is
  // dispatched. Stops after a button (judge) or a key, so that the source
  // sees each of them on its own.
  bool Pump(bool* escape, bool* quit, bool* judge) {
    bool changed = false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        *quit = true;
        return changed;
      }
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        if (msg.pt.x != pt_.x || msg.pt.y != pt_.y) changed = true;
        pt_ = msg.pt;
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_MOUSEWHEEL) {
          *judge = true;
          break;
        }
        continue;
      }
      if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) *escape = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    DWORD keys = KeyState();
    if (keys != keys_) changed = true;
    keys_ = keys;
    return changed;
  }

  void SetTarget(IDropTarget* target, HWND window) {
    if (target_) {
      target_->DragLeave();
      target_->Release();
    }
    target_ = target;
    window_ = window;
  }

  // Asks the target under the pointer; enters, leaves or passes over.
  void Update() {
    lastOver_ = GetTickCount();
    HWND window = nullptr;
    IDropTarget* target = TargetAt(pt_, &window);
    POINTL p{pt_.x, pt_.y};
    DWORD effect = ok_;
    if (window != window_ || target != target_) {
      SetTarget(nullptr, nullptr);
      if (target && FAILED(target->DragEnter(data_, keys_, p, &effect))) {
        target->Release();
        target = nullptr;
        window = nullptr;
      }
      if (target) {
        target_ = target;
        window_ = window;
      }
    } else if (target) {
      target->Release();  // the loop already holds it
      if (FAILED(target_->DragOver(keys_, p, &effect))) effect = DROPEFFECT_NONE;
    }
    effect_ = target_ ? effect : DROPEFFECT_NONE;
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS) SetCursor(DefaultCursor(effect_));
  }

  DWORD Drop() {
    if (!target_) return DROPEFFECT_NONE;
    if ((effect_ & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) {
      SetTarget(nullptr, nullptr);
      return DROPEFFECT_NONE;
    }
    IDropTarget* target = target_;
    target_ = nullptr;  // dropped on: it hears Drop, not DragLeave
    window_ = nullptr;
    DWORD effect = ok_;
    POINTL p{pt_.x, pt_.y};
    if (FAILED(target->Drop(data_, keys_, p, &effect))) effect = DROPEFFECT_NONE;
    target->Release();
    return effect & ~DROPEFFECT_SCROLL;
  }

  IDataObject* data_;
  IDropSource* source_;
  DWORD ok_;
  POINT pt_{};
  DWORD keys_ = 0;
  IDropTarget* target_ = nullptr;
  HWND window_ = nullptr;
  DWORD effect_ = DROPEFFECT_NONE;
  DWORD lastOver_ = 0;
};

}  // namespace

HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  if (!nv::com::OleInitializedOnThread()) return E_OUTOFMEMORY;
  std::vector<IDropTarget*> dead;
  HRESULT hr = S_OK;
  {
    std::lock_guard<std::mutex> lock(Targets().m);
    PurgeDeadLocked(&dead);
    auto [it, added] = Targets().targets.emplace(hwnd, target);
    if (added)
      target->AddRef();
    else
      hr = DRAGDROP_E_ALREADYREGISTERED;
  }
  ReleaseAll(dead);
  return hr;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  std::vector<IDropTarget*> dead;
  HRESULT hr = DRAGDROP_E_NOTREGISTERED;
  {
    std::lock_guard<std::mutex> lock(Targets().m);
    auto it = Targets().targets.find(hwnd);
    if (it != Targets().targets.end()) {
      dead.push_back(it->second);
      Targets().targets.erase(it);
      hr = S_OK;
    } else if (!IsWindow(hwnd)) {
      hr = DRAGDROP_E_INVALIDHWND;
    }
    PurgeDeadLocked(&dead);
  }
  ReleaseAll(dead);
  return hr;
}

HRESULT DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD ok, LPDWORD effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  data->AddRef();
  source->AddRef();
  HRESULT hr;
  {
    DragLoop loop(data, source, ok);
    hr = loop.Run(effect);
  }
  source->Release();
  data->Release();
  return hr;
}
