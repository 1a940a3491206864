/*
 * Pins down three contracts by using the public fields directly: how SetData fills or empties the
 * buffer, how the readers move m_nCursor, and how AddRef and Release decide its lifetime. Each
 * test builds its own buffer, so no state passes between them.
 */
#include "session/net_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(NetBufferTest, StartsEmptyWithTheHeaderSize) {
  CZvkNetBufferEx buffer;
  EXPECT_EQ(buffer.m_pData, nullptr);
  EXPECT_EQ(buffer.m_nLength, 0);
  EXPECT_EQ(buffer.m_nRefCount.load(), 0);
  EXPECT_EQ(buffer.m_nHeaderSize, 16);
  EXPECT_EQ(buffer.m_nCursor, 0);
  EXPECT_EQ(buffer.ReadByte(), 0);
  EXPECT_EQ(buffer.ReadLong(), 0);
  EXPECT_EQ(buffer.ReadBytes(1), nullptr);
}

TEST(NetBufferTest, ReadersAreLittleEndianAndAdvance) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAB, 0x01, 0x02};
  CZvkNetBufferEx buffer;
  buffer.SetData(bytes, sizeof(bytes));
  EXPECT_EQ(buffer.m_nCapacity, 7);
  // Bytes 78 56 34 12 give 0x12345678 and leave the cursor at 4; ReadByte then moves it to 5.
  EXPECT_EQ(buffer.ReadLong(), 0x12345678);
  EXPECT_EQ(buffer.ReadByte(), 0xAB);
  const uint8_t* rest = buffer.ReadBytes(2);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest, buffer.m_pData + 5);  // a pointer into the data, no copy
  EXPECT_EQ(buffer.m_nCursor, 7);
}

TEST(NetBufferTest, AReadThatDoesNotFitReturnsZeroAndKeepsTheCursor) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33};
  CZvkNetBufferEx buffer;
  buffer.SetData(bytes, sizeof(bytes));
  EXPECT_EQ(buffer.ReadLong(), 0);
  EXPECT_EQ(buffer.m_nCursor, 0);
  EXPECT_EQ(buffer.ReadBytes(4), nullptr);
  EXPECT_EQ(buffer.ReadBytes(-1), nullptr);
  EXPECT_EQ(buffer.m_nCursor, 0);
  EXPECT_EQ(buffer.ReadByte(), 0x11);
  // Adding the four bytes of a long to this cursor would overflow a 32-bit int, so the fit check
  // must not depend on that sum.
  buffer.m_nCursor = INT32_MAX;  // no wrap into room
  EXPECT_EQ(buffer.ReadLong(), 0);
}

TEST(NetBufferTest, SetDataWithoutBytesLeavesNoData) {
  const uint8_t bytes[] = {1, 2};
  CZvkNetBufferEx buffer;
  buffer.SetData(bytes, sizeof(bytes));
  buffer.SetData(bytes, 0);
  EXPECT_EQ(buffer.m_pData, nullptr);
  EXPECT_EQ(buffer.m_nLength, 0);
  buffer.SetData(bytes, -5);
  EXPECT_EQ(buffer.m_pData, nullptr);
  EXPECT_EQ(buffer.m_nCapacity, 0);
}

// The counter is held by reference and must outlive the buffer, because it is read after the
// object is gone.
class CountedBuffer : public CZvkNetBufferEx {
 public:
  explicit CountedBuffer(int& destroyed) : destroyed_(destroyed) {}
  ~CountedBuffer() override { ++destroyed_; }

 private:
  int& destroyed_;
};

TEST(NetBufferTest, TheLastReleaseDestroysOnce) {
  int destroyed = 0;
  auto* buffer = new CountedBuffer(destroyed);
  const uint8_t bytes[] = {1, 2, 3};
  buffer->SetData(bytes, sizeof(bytes));  // freed by the destructor
  buffer->AddRef();                       // queue
  buffer->AddRef();                       // latest-value store
  buffer->AddRef();                       // latest-object table
  buffer->Release();
  // The count starts at 0, so creating the buffer holds no reference: after three AddRef calls
  // this second Release leaves one.
  buffer->Release();
  EXPECT_EQ(destroyed, 0);
  buffer->Release();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
