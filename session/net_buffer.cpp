#include "session/net_buffer.h"

#include <cstdlib>
#include <cstring>

CZvkNetBufferEx::~CZvkNetBufferEx() { std::free(m_pData); }

void CZvkNetBufferEx::SetData(const void* source, int32_t n) {
  std::free(m_pData);
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
  if (n <= 0 || source == nullptr) return;
  m_pData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  if (m_pData == nullptr) return;
  std::memcpy(m_pData, source, static_cast<size_t>(n));
  m_nCapacity = n;
  m_nLength = n;
}

void CZvkNetBufferEx::AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }

void CZvkNetBufferEx::Release() {
  if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) delete this;
}
