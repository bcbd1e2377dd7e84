// Choosing the display backend and the registry of backends.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <vector>
#include <mutex>
#include <string>

#include <win/display.h>

#include "user_control.h"

namespace nv::display {

EventSink::~EventSink() = default;
Backend::~Backend() = default;

namespace {

std::atomic<long> g_surfaces{0};

struct Registry {
  std::mutex m;
  std::map<std::string, BackendFactory> factories;
  std::unique_ptr<Backend> current;
  std::vector<std::unique_ptr<Backend>> retired;  // references to them may still be held
  EventSink* sink = nullptr;
  // Why the process runs headless when nobody asked for it (no DISPLAY, or
  // the X display would not open); empty when it was asked for or is not used.
  std::string unaskedHeadless;
};

// The current backend, read without the registry's lock: every round of
// every message wait asks for it. A backend that is replaced is retired,
// never freed, so a reader that got the old one may go on using it.
std::atomic<Backend*> g_current{nullptr};

Registry& R() {
  // Never destroyed: windows may outlive static destruction. The backends
  // (headless and X11, a module above this one) register themselves from
  // static initialisers while the library loads.
  static Registry* r = new Registry;
  return *r;
}

std::unique_ptr<Backend> Make(Registry& r, const std::string& name) {
  auto it = r.factories.find(name);
  if (it == r.factories.end()) return nullptr;
  return it->second();
}

}  // namespace

Surface::Surface() { g_surfaces.fetch_add(1); }
Surface::~Surface() { g_surfaces.fetch_sub(1); }
long SurfaceCount() { return g_surfaces.load(); }

bool RegisterBackend(const char* name, BackendFactory factory) {
  if (!name || !factory) return false;
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.factories[name] = factory;
  return true;
}

Backend& Current() {
  if (Backend* b = g_current.load(std::memory_order_acquire)) return *b;
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  if (!r.current) {
    std::string want;
    if (const char* forced = getenv("NORVALE_DISPLAY"); forced && *forced) want = forced;
    else if (const char* d = getenv("DISPLAY"); d && *d) want = "x11";
    else want = "headless";
    if (want != "headless") r.current = Make(r, want);
    if (!r.current) {
      r.current = Make(r, "headless");
      const char* forced = getenv("NORVALE_DISPLAY");
      if (want != "headless") {
        const char* d = getenv("DISPLAY");
        r.unaskedHeadless = "the display " + std::string(d && *d ? d : want) + " cannot be opened";
      } else if (!forced || !*forced) {
        r.unaskedHeadless = "DISPLAY is not set";
      }
    }
    g_current.store(r.current.get(), std::memory_order_release);
  }
  return *r.current;
}

void HeadlessWindowShown() {
  std::string why;
  {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.m);
    // Said once, and only while the backend chosen by default is the one in use.
    if (r.unaskedHeadless.empty() || !r.current || g_current.load() != r.current.get()) return;
    why.swap(r.unaskedHeadless);
  }
  // One line: a program that shows nothing would otherwise look hung.
  std::fprintf(stderr, "%s: %s, so it runs headless (its windows are kept in memory); stop it with Ctrl+C or kill %ld\n",
               program_invocation_short_name, why.c_str(), static_cast<long>(getpid()));
}

bool Select(const char* name) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  if (SurfaceCount() > 0) return false;
  std::unique_ptr<Backend> b = Make(r, name ? name : "headless");
  if (!b) return false;
  if (r.current) r.retired.push_back(std::move(r.current));
  r.current = std::move(b);
  g_current.store(r.current.get(), std::memory_order_release);
  return true;
}

void SetEventSink(EventSink* sink) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  r.sink = sink;
}

EventSink* Sink() {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.m);
  return r.sink;
}

}  // namespace nv::display

namespace nv::user::control {

bool SelectDisplay(const char* name) { return nv::display::Select(name); }

}  // namespace nv::user::control
