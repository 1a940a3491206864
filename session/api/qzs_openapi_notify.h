#pragma once
// IQZSOpenApiNotify: the host's callback object of the API manager (qzs_openapi_mng.h), through
// which the manager and its parts report. Not owned by the library; called on the manager's
// thread. Binary form: an abstract class with its four callbacks in order.

class CZvkNetBufferEx;
class CZvkAUTONetBuffer;

class IQZSOpenApiNotify {
 public:
  virtual ~IQZSOpenApiNotify() = default;
  virtual void OnLoginResult(int result) = 0;
  virtual void OnReceiveData(int trCode, CZvkNetBufferEx* buffer) = 0;
  virtual void OnReceiveRealData(CZvkAUTONetBuffer* object) = 0;
  virtual void OnReceiveMessage(int code, const char16_t* text, int windowId) = 0;
};
