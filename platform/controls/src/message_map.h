// Message maps of the control classes.
//
// A control's window procedure is a table of handlers, one per message (a
// family of messages that share one piece of work lists the same handler for
// each of its members), and a dispatch of a few lines:
//
//   LRESULT OnSize(HWND hwnd, ListState* s, UINT msg, WPARAM wp, LPARAM lp);
//   ...
//   constexpr auto kListBoxMap = MakeMessageMap<ListState>({
//       {WM_SIZE, OnSize},
//       {LB_ADDSTRING, OnAddString},
//   });
//
//   LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
//     ListState* s = Lifecycle<ListState>(hwnd, msg);
//     if (!s) return DefWindowProc(hwnd, msg, wp, lp);
//     return kListBoxMap.Dispatch(hwnd, s, msg, wp, lp);
//   }
//
// A message with no entry goes to DefWindowProc; a handler that looks at its
// message and decides it has nothing to add calls DefWindowProc itself. The
// handlers take the control's state as a parameter: how a window finds its
// state is the procedure's business, not theirs.
//
// The table is sorted when it is compiled, and two entries for one message
// fail the build (a second handler would never run, silently).
#pragma once
#include <win/user.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace nv::controls {

template <class State>
using MessageHandler = LRESULT (*)(HWND hwnd, State* s, UINT msg, WPARAM wp, LPARAM lp);

template <class State>
struct MessageEntry {
  UINT msg;
  MessageHandler<State> handler;
};

template <class State, size_t N>
class MessageMap {
 public:
  consteval explicit MessageMap(const MessageEntry<State> (&entries)[N]) {
    for (size_t i = 0; i < N; ++i) entries_[i] = entries[i];
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.msg < b.msg; });
    for (size_t i = 1; i < N; ++i)
      if (entries_[i - 1].msg == entries_[i].msg) throw "two handlers for one message";
  }

  // The handler of a message, or null when the map has none.
  MessageHandler<State> Find(UINT msg) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), msg,
                               [](const MessageEntry<State>& e, UINT m) { return e.msg < m; });
    return it != entries_.end() && it->msg == msg ? it->handler : nullptr;
  }

  LRESULT Dispatch(HWND hwnd, State* s, UINT msg, WPARAM wp, LPARAM lp) const {
    if (MessageHandler<State> h = Find(msg)) return h(hwnd, s, msg, wp, lp);
    return DefWindowProc(hwnd, msg, wp, lp);
  }

 private:
  std::array<MessageEntry<State>, N> entries_{};
};

template <class State, size_t N>
consteval MessageMap<State, N> MakeMessageMap(const MessageEntry<State> (&entries)[N]) {
  return MessageMap<State, N>(entries);
}

}  // namespace nv::controls
