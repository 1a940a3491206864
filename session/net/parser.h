#pragma once
// IZvkNetParserEx: how a network controller hands frames and decoded objects to its clients.
// ParseData runs on a receive thread; every other operation on the controller's window thread.
// Implementations never throw.

#include <cstdint>

class CZvkNetBufferEx;
class CZvkAUTONetBuffer;

class IZvkNetParserEx {
 public:
  // Results of ParseData.
  static constexpr intptr_t kNotTaken = 0;  // queue the frame as a raw buffer
  static constexpr intptr_t kToStore = 1;   // objects went to the latest-value store only
  static constexpr intptr_t kToQueue = 2;   // objects went to the buffer queue only
  static constexpr intptr_t kToBoth = 3;

  // A complete real-time frame (inflated); context is a ZvkReceiveContext*.
  virtual intptr_t ParseData(char* data, int length, void* context) = 0;
  // A TR reply or session frame, inflated and decrypted; valid during the call.
  virtual void ReceiveNotify(CZvkNetBufferEx* buffer) = 0;
  virtual void ReceiveAUTONotify(CZvkAUTONetBuffer* object) = 0;
  virtual void OnApiConnect(int result) = 0;
  virtual void ReceiveSpecialInfo(int code) = 0;
  virtual void ReceiveSpecialInfo2(int code, int first, int second) = 0;

 protected:
  ~IZvkNetParserEx() = default;  // not owned through the interface
};
