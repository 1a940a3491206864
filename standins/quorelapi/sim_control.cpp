// The control interface of the simulated broker (quorel_sim.h): tests and the demo drive the
// broker through it; the program never calls it.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_broker.h"

// C linkage keeps the exported names unmangled, so they can be looked up by their plain names.
#define QZASIM_EXPORT extern "C" QZASIM_API

using quorel_sim::SimBroker;

namespace {

// Building a std::string from a null pointer is undefined, so null becomes an empty text here and
// the broker cannot tell the two apart.
std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }

// Returns the full length in bytes, not the number copied, so a caller can ask for the size with a
// null buffer and detect a cut. A text of 10 bytes with size 4 copies 3, ends with a zero byte and
// returns 10.
int32_t CopyOut(const std::string& text, char* buffer, int32_t size) {
  if (buffer && size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

}  // namespace

QZASIM_EXPORT int32_t QZASIM_Reset(void) { return SimBroker::Instance().Reset(); }

QZASIM_EXPORT int32_t QZASIM_LoadScenario(const char* json) {
  return SimBroker::Instance().LoadScenario(Arg(json));
}

QZASIM_EXPORT int32_t QZASIM_LoadScenarioFile(const char* path) {
  std::string text;
  // Fails before the broker is reached, so last_error_ keeps its value. Whether the text is a
  // usable scenario is left to LoadScenario.
  if (!path || !platform::ReadTextFile(path, text)) return QZASIM_ERR_INVALID_ARGUMENT;
  return SimBroker::Instance().LoadScenario(text);
}

QZASIM_EXPORT int32_t QZASIM_SetReply(const char* dsoId, const char* blocksJson) {
  return SimBroker::Instance().SetReply(Arg(dsoId), Arg(blocksJson));
}

QZASIM_EXPORT int32_t QZASIM_Script(const char* dsoId, const char* outcomeJson) {
  return SimBroker::Instance().Script(Arg(dsoId), Arg(outcomeJson));
}

QZASIM_EXPORT int32_t QZASIM_ScriptLogin(const char* outcomeJson) {
  return SimBroker::Instance().ScriptLogin(Arg(outcomeJson));
}

QZASIM_EXPORT int32_t QZASIM_FailRegistAuto(const char* autoId, int32_t count) {
  return SimBroker::Instance().FailRegistAuto(Arg(autoId), count);
}

QZASIM_EXPORT int32_t QZASIM_SetFeedInterval(int32_t intervalMs) {
  return SimBroker::Instance().SetFeedInterval(intervalMs);
}

QZASIM_EXPORT int32_t QZASIM_PushAuto(const char* autoId, const char* key,
                                      const char* blocksJson) {
  return SimBroker::Instance().PushAuto(Arg(autoId), Arg(key), Arg(blocksJson));
}

QZASIM_EXPORT int32_t QZASIM_PostSystemNotice(int32_t code) {
  return SimBroker::Instance().PostSystemNotice(code);
}

QZASIM_EXPORT int32_t QZASIM_PostNotice(int32_t offset, int64_t wParam, int64_t lParam) {
  return SimBroker::Instance().PostNotice(offset, wParam, lParam);
}

QZASIM_EXPORT int32_t QZASIM_FillOrder(int32_t orderNo, int32_t qty, int32_t price) {
  return SimBroker::Instance().FillOrder(orderNo, qty, price);
}

QZASIM_EXPORT int32_t QZASIM_SetIdTextForm(int32_t form) {
  return SimBroker::Instance().SetIdTextForm(form);
}

// The JSON is built anew on each call, so a length asked for earlier may be out of date. The text
// was cut whenever the result is not less than `size`.
QZASIM_EXPORT int32_t QZASIM_GetState(char* buffer, int32_t size) {
  return CopyOut(SimBroker::Instance().StateJson(), buffer, size);
}

QZASIM_EXPORT int32_t QZASIM_GetInputs(const char* dsoId, char* buffer, int32_t size) {
  return CopyOut(SimBroker::Instance().InputsJson(Arg(dsoId)), buffer, size);
}

// The control exports do not call CountCall themselves, so driving the broker through them does
// not disturb the counts read here.
QZASIM_EXPORT int32_t QZASIM_CallCount(const char* exportName) {
  return SimBroker::Instance().CallCount(Arg(exportName));
}
