#pragma once
// The queues between a controller's receive threads and its window thread: the FIFO of buffers
// (raw frames and decoded objects) and the latest-value store that keeps only the newest
// undelivered object per key. Both share one lock, the queue's; it is held only to take or put
// entries, never while a parser runs. Each queued buffer holds one reference.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CZvkNetBufferEx;
class CZvkAUTONetBuffer;

class CZvkNetBufferQueueEx {
 public:
  CZvkNetBufferQueueEx() = default;
  ~CZvkNetBufferQueueEx();  // releases what is still queued
  CZvkNetBufferQueueEx(const CZvkNetBufferQueueEx&) = delete;
  CZvkNetBufferQueueEx& operator=(const CZvkNetBufferQueueEx&) = delete;

  // Takes over the caller's reference.
  void AddTail(CZvkNetBufferEx* buffer);
  // The head buffer with its reference, or null.
  CZvkNetBufferEx* RemoveHead();
  int GetCount() const;
  // Releases every queued buffer.
  void RemoveAll();

  std::mutex& Lock() const { return mutex_; }

 private:
  mutable std::mutex mutex_;  // guards buffers_ and the latest-value store
  std::deque<CZvkNetBufferEx*> buffers_;
};

class ZvkLatestValueStore {
 public:
  static constexpr size_t kMaxKeyLength = 47;

  explicit ZvkLatestValueStore(CZvkNetBufferQueueEx& queue) : lock_(queue.Lock()) {}
  ~ZvkLatestValueStore();  // releases the pending objects
  ZvkLatestValueStore(const ZvkLatestValueStore&) = delete;
  ZvkLatestValueStore& operator=(const ZvkLatestValueStore&) = delete;

  // Keeps `object` (taking over the caller's reference) as the pending object of `key` (cut to
  // 47 characters); an undelivered older object of that key is released.
  void Put(const std::string& key, CZvkAUTONetBuffer* object);
  // The pending objects in entry order, each with its reference; the entries keep their keys.
  std::vector<CZvkAUTONetBuffer*> TakePending();
  size_t EntryCount() const;
  // Whether an undelivered object waits.
  bool HasPending() const;
  void ReleaseAll();

  // Set once by a receive thread when it asks for the delivery timer; cleared by the window.
  std::atomic<int>& TimerArmed() { return timer_armed_; }

 private:
  struct Entry {
    std::string key;
    CZvkAUTONetBuffer* pending = nullptr;
  };
  std::mutex& lock_;  // the buffer queue's lock; guards entries_
  std::vector<Entry> entries_;
  std::atomic<int> timer_armed_ = 0;
};

// The receive context that ParseData gets: where decoded objects go.
struct ZvkReceiveContext {
  CZvkNetBufferQueueEx* pQueue = nullptr;
  ZvkLatestValueStore* pStore = nullptr;
  ZvkLatestValueStore* pTimerFlagHolder = nullptr;
};
