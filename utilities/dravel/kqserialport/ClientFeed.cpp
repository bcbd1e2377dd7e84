#include "ClientFeed.h"

#include "LineErrors.h"

#include <win/comm.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

std::mutex& RetiredLock() {
  static std::mutex m;
  return m;
}
std::vector<std::shared_ptr<CClientFeed>>& Retired() {
  static std::vector<std::shared_ptr<CClientFeed>> v;
  return v;
}

// A VT_ARRAY|VT_UI1 VARIANT of the bytes; empty when the array cannot be made.
VARIANT BytesVariant(const std::vector<std::pair<const BYTE*, size_t>>& parts, size_t total) {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(total));
  if (!sa) return v;
  BYTE* out = static_cast<BYTE*>(sa->pvData);
  for (const auto& [p, n] : parts) {
    if (n) std::memcpy(out, p, n);
    out += n;
  }
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = sa;
  return v;
}

}  // namespace

std::shared_ptr<CClientFeed> CClientFeed::Start(IFeedTarget* target, size_t backlogLimit) {
  std::shared_ptr<CClientFeed> feed(new CClientFeed(target, backlogLimit));
  try {
    // The thread keeps its feed alive: a retired feed whose thread is still
    // inside a call is freed by that thread when the call returns.
    feed->m_thread = std::thread([feed] { feed->Run(); });
  } catch (...) {
    return nullptr;
  }
  return feed;
}

CClientFeed::~CClientFeed() {
  if (m_thread.joinable()) {
    // Only the feed's own thread can drop the last reference while it is
    // joinable; it is on its way out.
    if (m_thread.get_id() == std::this_thread::get_id()) m_thread.detach();
    else m_thread.join();
  }
}

void CClientFeed::Release(Sent& s) {
  VariantClear(&s.data);
  s.sink->Release();
}

bool CClientFeed::SendAtOnce(const SharedChunk& chunk, uint64_t seq) {
  // A stream goes through the feed's thread, which sends what queued meanwhile
  // in one call and does the copying beside the reader's.
  if (chunk->size() > kMaxSentAtOnce) return false;
  nv::com::DeferredReply* reply = nullptr;
  // Calls whose replies are in, let go of once this chunk is on its way.
  Sent done[kMaxSentAhead];
  size_t doneCount = 0;
  {
    std::lock_guard<std::mutex> g(m_mu);
    if (HasWorkLocked() || m_state != State::kIdle) return false;
    // Calls whose replies are in are done with (in order: the client
    // answers them in the order they were sent).
    while (!m_sent.empty() && doneCount < kMaxSentAhead && m_sent.front().reply->Arrived()) {
      m_sent.front().reply->Collect();  // arrived: does not wait
      m_freeReplies.push_back(m_sent.front().reply);
      done[doneCount++] = m_sent.front();
      m_sent.pop_front();
    }
    // None free: the client is that far behind (or the feed's thread is not
    // there), and the chunk queues for the feed's thread.
    if (!m_freeReplies.empty()) {
      reply = m_freeReplies.back();  // ours while the state is kSending
      m_freeReplies.pop_back();
      m_state = State::kSending;
    }
  }
  if (!reply) {
    for (size_t i = 0; i < doneCount; ++i) Release(done[i]);
    return false;
  }
  std::vector<_IDravelCommEvents*> sinks;
  {
    std::lock_guard<std::mutex> g(m_targetMu);
    if (m_target) m_target->CollectSinks(&sinks);
  }
  VARIANT v;
  VariantInit(&v);
  // Only a sink in another process: one here would run on the reader's thread.
  if (sinks.size() == 1 && nv::com::IsProxy(sinks[0])) {
    v = BytesVariant({{chunk->data(), chunk->size()}}, chunk->size());
    if (v.vt != VT_EMPTY) nv::com::SendWithoutWaiting(*reply, [&] { return sinks[0]->OnRecieveData(v); });
  }
  const bool sent = reply->Outstanding();
  bool wake;
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_state = State::kIdle;
    // The feed's thread has something to do now only when something was
    // queued (or it closed) while the reader was at it. A chunk the reader
    // could not send after all waits for its caller's wake, with the rest of
    // the burst.
    wake = HasWorkLocked();
    if (sent) {
      // The client's answers to the chunks before came without waking this
      // process: taken in here, behind this chunk, so that the next chunk
      // finds them in.
      if (!m_sent.empty()) m_sent.front().reply->TakeIn();
      m_sent.push_back(Sent{reply, sinks[0], v});
    } else {
      m_freeReplies.push_back(reply);
      // Before what was queued meanwhile: it all came after this chunk.
      if (!m_closed) QueueChunkLocked(chunk, seq, true);
    }
  }
  if (wake) m_cv.notify_one();
  if (!sent) {
    VariantClear(&v);
    for (_IDravelCommEvents* s : sinks) s->Release();
  }
  for (size_t i = 0; i < doneCount; ++i) Release(done[i]);
  return true;
}

void CClientFeed::QueueData(const SharedChunk& chunk, uint64_t seq) {
  if (!chunk || chunk->empty()) return;
  if (SendAtOnce(chunk, seq)) return;
  std::lock_guard<std::mutex> g(m_mu);
  if (!m_closed) QueueChunkLocked(chunk, seq, false);
}

void CClientFeed::QueueChunkLocked(const SharedChunk& chunk, uint64_t seq, bool first) {
  Entry e;
  e.chunk = chunk;
  e.seq = seq;
  m_backlog += e.Bytes() + kEntryCost;
  if (first) m_queue.push_front(std::move(e));
  else m_queue.push_back(std::move(e));
  TrimLocked();
}

void CClientFeed::WakeIfPending() {
  bool pending;
  {
    std::lock_guard<std::mutex> g(m_mu);
    pending = HasWorkLocked();
  }
  if (pending) m_cv.notify_one();
}

void CClientFeed::PushText(std::u16string text) {
  {
    std::lock_guard<std::mutex> g(m_mu);
    if (m_closed) return;
    Entry e;
    e.text = std::move(text);
    m_backlog += e.Bytes() + kEntryCost;
    m_queue.push_back(std::move(e));
    TrimLocked();
  }
  m_cv.notify_one();
}

void CClientFeed::TrimLocked() {
  while (m_backlog > m_limit && !m_queue.empty()) {
    Entry& front = m_queue.front();
    size_t excess = m_backlog - m_limit;
    size_t bytes = front.Bytes();
    if (front.chunk && bytes > excess) {
      // Keep the newest part of the oldest chunk.
      front.offset += excess;
      m_backlog -= excess;
      m_dropped += excess;
    } else {
      m_backlog -= bytes + kEntryCost;
      m_dropped += bytes;
      m_queue.pop_front();
    }
    m_overrunPending = true;
  }
}

size_t CClientFeed::DropData(uint64_t seq, bool tell) {
  std::unique_lock<std::mutex> lk(m_mu);
  size_t dropped = 0;
  auto keep = std::remove_if(m_queue.begin(), m_queue.end(), [&](const Entry& e) {
    if (!e.chunk || e.seq > seq) return false;
    dropped += e.Bytes();
    m_backlog -= e.Bytes() + kEntryCost;
    return true;
  });
  m_queue.erase(keep, m_queue.end());
  if (tell && dropped) {
    m_overrunPending = true;
    lk.unlock();
    m_cv.notify_one();
  }
  return dropped;
}

size_t CClientFeed::Backlog() const {
  std::lock_guard<std::mutex> g(m_mu);
  size_t bytes = 0;
  for (const Entry& e : m_queue)
    if (e.chunk) bytes += e.Bytes();
  return bytes;
}

void CClientFeed::Close() {
  {
    std::lock_guard<std::mutex> g(m_targetMu);
    m_target = nullptr;
  }
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_closed = true;
    m_queue.clear();
    m_backlog = 0;
  }
  m_cv.notify_one();
}

void CClientFeed::Retire(std::shared_ptr<CClientFeed> feed) {
  if (!feed) return;
  feed->Close();
  std::lock_guard<std::mutex> g(RetiredLock());
  Retired().push_back(std::move(feed));
}

void CClientFeed::ReapRetired(unsigned waitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    std::vector<std::shared_ptr<CClientFeed>> done;
    bool left;
    {
      std::lock_guard<std::mutex> g(RetiredLock());
      auto& v = Retired();
      auto it = std::partition(v.begin(), v.end(), [](const auto& f) { return !f->Finished(); });
      done.assign(std::make_move_iterator(it), std::make_move_iterator(v.end()));
      v.erase(it, v.end());
      left = !v.empty();
      if (left && std::chrono::steady_clock::now() >= end) {
        // Still inside a call (a stopped sink): each thread frees its feed when it returns.
        for (auto& f : v) f->m_thread.detach();
        v.clear();
        left = false;
      }
    }
    done.clear();  // joins
    if (!left) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool CClientFeed::DeliverData(const std::vector<_IDravelCommEvents*>& sinks,
                              const std::vector<std::pair<const BYTE*, size_t>>& parts, size_t total) {
  VARIANT v = BytesVariant(parts, total);
  if (v.vt == VT_EMPTY) return false;
  for (_IDravelCommEvents* s : sinks) s->OnRecieveData(v);
  VariantClear(&v);
  return true;
}

void CClientFeed::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // Made here: a reply the reader left wakes this thread when it waits for it.
  std::vector<std::unique_ptr<nv::com::DeferredReply>> replies;
  for (size_t i = 0; i < kMaxSentAhead; ++i) replies.push_back(std::make_unique<nv::com::DeferredReply>());
  {
    std::lock_guard<std::mutex> g(m_mu);
    for (auto& r : replies) m_freeReplies.push_back(r.get());
  }
  std::deque<Sent> sent;
  std::vector<std::pair<const BYTE*, size_t>> parts;
  std::vector<SharedChunk> held;
  std::vector<_IDravelCommEvents*> sinks;
  for (;;) {
    std::u16string text;
    bool isText = false;
    size_t total = 0;
    parts.clear();
    held.clear();
    {
      std::unique_lock<std::mutex> lk(m_mu);
      m_cv.wait(lk, [&] { return m_state == State::kIdle && HasWorkLocked(); });
      if (!m_sent.empty()) {
        // The calls the reader sent: their replies come before anything else
        // goes to the client (also when the feed closed meanwhile).
        m_state = State::kCollecting;
        sent.swap(m_sent);
        lk.unlock();
        for (Sent& c : sent) {
          c.reply->Collect();
          Release(c);
        }
        lk.lock();
        for (Sent& c : sent) m_freeReplies.push_back(c.reply);
        sent.clear();
        m_state = State::kIdle;
        continue;
      }
      if (m_closed) break;
      m_state = State::kDelivering;
      if (m_overrunPending) {
        // The gap is told before the data that follows it.
        m_overrunPending = false;
        isText = true;
        std::string word = LineErrorText(CE_OVERRUN);
        text.assign(word.begin(), word.end());
      } else if (!m_queue.front().chunk) {
        isText = true;
        text = std::move(m_queue.front().text);
        m_backlog -= text.size() * sizeof(char16_t) + kEntryCost;
        m_queue.pop_front();
      } else {
        // Everything a slow client has waiting goes out together.
        while (!m_queue.empty() && m_queue.front().chunk) {
          Entry& e = m_queue.front();
          size_t n = e.Bytes();
          if (total && total + n > kMaxEventBytes) break;
          parts.emplace_back(e.chunk->data() + e.offset, n);
          held.push_back(std::move(e.chunk));
          total += n;
          m_backlog -= n + kEntryCost;
          m_queue.pop_front();
        }
      }
    }
    sinks.clear();
    {
      std::lock_guard<std::mutex> g(m_targetMu);
      if (!m_target) break;
      m_target->CollectSinks(&sinks);
    }
    if (isText) {
      BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      for (_IDravelCommEvents* s : sinks) s->OnConnectInfoChange(b);
      SysFreeString(b);
    } else if (!DeliverData(sinks, parts, total)) {
      // Nothing to carry the bytes (out of memory): the client hears of the loss.
      std::lock_guard<std::mutex> g(m_mu);
      m_dropped += total;
      m_overrunPending = true;
    }
    for (_IDravelCommEvents* s : sinks) s->Release();
    sinks.clear();
    std::lock_guard<std::mutex> g(m_mu);
    m_state = State::kIdle;
  }
  {
    // The reader sends nothing more through this feed.
    std::lock_guard<std::mutex> g(m_mu);
    m_freeReplies.clear();
    sent.swap(m_sent);
  }
  for (Sent& c : sent) {
    c.reply->Collect();
    Release(c);
  }
  replies.clear();
  CoUninitialize();
  m_finished = true;
}
