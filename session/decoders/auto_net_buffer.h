#pragma once
// The real-time decoder family: one object per received real-time (AUTO) record, made by
// CreateAUTONetBuffer, parsed once on the receive thread, then read by one thread at a time.
// Every text returned belongs to the object and stays valid until the object is destroyed.
//
// Binary form on Linux: CZvkAUTONetBuffer is an abstract C++ class whose virtual operations stand
// in the order below, behind the virtual destructor of CZvkNetBufferEx; texts are
// const char16_t*, names are zero-terminated char16_t texts, indexes are int. The nine classes
// with one more operation implement CZvkAUTONetBuffer2, which adds GetReserved2 behind
// GetCachedValueByName (C++ cannot put a derived class's operation between two inherited ones;
// callers bind by declaration, not by slot). The factory is the C function CreateAUTONetBuffer.
// No operation throws.

#include "session/net_buffer.h"

class CZvkAUTONetBuffer : public CZvkNetBufferEx {
 public:
  // Key code of the record (12 or 32 characters), copied in by the real-time manager.
  char m_szKeyCode[33] = {};

  // A block index of -1 (or a null or empty block name) selects the header fields; the header
  // index of a block (or its name) selects that block's fields in occurrence occ.
  virtual void Parse() noexcept = 0;
  virtual int GetAutoType() noexcept = 0;
  virtual int GetBlockCount(int block) noexcept = 0;
  virtual int GetBlockCountByName(const char16_t* block) noexcept = 0;
  virtual int GetLong(int field, int occ, int block) noexcept = 0;
  virtual int GetLongByName(const char16_t* field, int occ, const char16_t* block) noexcept = 0;
  virtual double GetDouble(int field, int occ, int block) noexcept = 0;
  virtual double GetDoubleByName(const char16_t* field, int occ,
                                 const char16_t* block) noexcept = 0;
  virtual const char16_t* GetText(int field, int occ, int block) noexcept = 0;
  virtual const char16_t* GetTextByName(const char16_t* field, int occ,
                                        const char16_t* block) noexcept = 0;
  virtual const char16_t* GetDisplayText(int field, int occ, int block) noexcept = 0;
  virtual const char16_t* GetDisplayTextByName(const char16_t* field, int occ,
                                               const char16_t* block) noexcept = 0;
  virtual char GetAttr(int field, int occ, int block) noexcept = 0;
  virtual char GetAttrByName(const char16_t* field, int occ, const char16_t* block) noexcept = 0;
  virtual int GetFieldKind(int field, int block) noexcept = 0;
  virtual int GetFieldKindByName(const char16_t* field, const char16_t* block) noexcept = 0;
  virtual int GetFieldIndex(const char16_t* field, const char16_t* block) noexcept = 0;
  virtual int GetCachedValue(int field, int occ, int block, int extra) noexcept = 0;
  virtual void* Reserved(int a, int b, int c) noexcept = 0;
  virtual int GetCachedValueByName(const char16_t* field, int occ, const char16_t* block,
                                   int extra) noexcept = 0;
};

// The classes of AUTO ids 0x36, 0x37, 0x4C, 0xA0, 0xA3, 0xA6, 0xB0, 0xB3 and 0xB6.
class CZvkAUTONetBuffer2 : public CZvkAUTONetBuffer {
 public:
  virtual int GetReserved2() noexcept = 0;  // always 0
};

// A new, empty decoder of the AUTO id (reference count 0), or null when no class has that id or
// memory runs out.
extern "C" CZvkAUTONetBuffer* CreateAUTONetBuffer(int autoId);
