/*
 * Passes reference-counted buffers between threads by moving pointers under one mutex, never
 * adding a reference. A pointer put in brings the caller's reference with it, and a pointer taken
 * out hands that reference to the receiver. The latest-value store locks the mutex of the queue it
 * was built on, so that queue must outlive it.
 */
#include "session/net/buffer_queue.h"

#include "session/decoders/auto_net_buffer.h"

CZvkNetBufferQueueEx::~CZvkNetBufferQueueEx() { RemoveAll(); }

void CZvkNetBufferQueueEx::AddTail(CZvkNetBufferEx* buffer) {
  if (buffer == nullptr) return;
  std::scoped_lock lock(mutex_);
  buffers_.push_back(buffer);
}

CZvkNetBufferEx* CZvkNetBufferQueueEx::RemoveHead() {
  std::scoped_lock lock(mutex_);
  if (buffers_.empty()) return nullptr;
  CZvkNetBufferEx* head = buffers_.front();
  buffers_.pop_front();
  return head;
}

int CZvkNetBufferQueueEx::GetCount() const {
  std::scoped_lock lock(mutex_);
  return static_cast<int>(buffers_.size());
}

// Swapping the deque out keeps Release outside the lock, so a destructor it triggers can't
// deadlock on this non-recursive mutex.
void CZvkNetBufferQueueEx::RemoveAll() {
  std::deque<CZvkNetBufferEx*> taken;
  {
    std::scoped_lock lock(mutex_);
    taken.swap(buffers_);
  }
  for (CZvkNetBufferEx* buffer : taken) buffer->Release();
}

ZvkLatestValueStore::~ZvkLatestValueStore() { ReleaseAll(); }

void ZvkLatestValueStore::Put(const std::string& key, CZvkAUTONetBuffer* object) {
  if (object == nullptr) return;
  // Keys that agree in their first 47 characters share one entry.
  const std::string cut = key.substr(0, kMaxKeyLength);
  CZvkAUTONetBuffer* replaced = nullptr;
  {
    std::scoped_lock lock(lock_);
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
      if (e.key == cut) {
        entry = &e;
        break;
      }
    }
    if (entry == nullptr) entry = &entries_.emplace_back(Entry{cut, nullptr});
    // Two puts of "A" before a take leave one entry, with the second object pending and the first
    // released below, after unlocking.
    replaced = entry->pending;
    entry->pending = object;
  }
  if (replaced != nullptr) replaced->Release();
}

std::vector<CZvkAUTONetBuffer*> ZvkLatestValueStore::TakePending() {
  std::vector<CZvkAUTONetBuffer*> taken;
  std::scoped_lock lock(lock_);
  for (Entry& e : entries_) {
    if (e.pending == nullptr) continue;
    taken.push_back(e.pending);
    e.pending = nullptr;
  }
  return taken;
}

size_t ZvkLatestValueStore::EntryCount() const {
  std::scoped_lock lock(lock_);
  return entries_.size();
}

bool ZvkLatestValueStore::HasPending() const {
  std::scoped_lock lock(lock_);
  for (const Entry& e : entries_)
    if (e.pending != nullptr) return true;
  return false;
}

// Unlike TakePending, this drops the keys too.
void ZvkLatestValueStore::ReleaseAll() {
  std::vector<Entry> taken;
  {
    std::scoped_lock lock(lock_);
    taken.swap(entries_);
  }
  for (Entry& e : taken)
    if (e.pending != nullptr) e.pending->Release();
}
