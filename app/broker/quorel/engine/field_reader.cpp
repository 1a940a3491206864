/*
 * Reads single reply fields by handing each call to the binding that the stored accessor returns.
 * The accessor is called anew on each read, so constructing a reader does not touch the binding.
 * Apart from the attribute reader, the methods return what the binding returns, without a result
 * code, so a caller can't tell a failed read from a zero or empty field.
 */
#include "app/broker/quorel/engine/field_reader.h"

#include "app/broker/quorel/engine/quorel_api.h"

namespace OpenApi::Libs::Quorel::Engine {

std::string TFieldReader::GetTRFieldStringEx(const std::string& ADSOId,
                                             const std::string& ABlockName,
                                             const std::string& AFieldName, int ABufferSize,
                                             int AIndex) {
  return FApi().GetTRFieldStringEx(ADSOId, ABlockName, AFieldName, ABufferSize, AIndex);
}

std::string TFieldReader::GetTRFieldStringEx2(const std::string& ADSOId,
                                              const std::string& ABlockName,
                                              const std::string& AFieldName, int AIndex) {
  // Uses a fixed room of 1024 characters; a caller that expects longer text must call
  // GetTRFieldStringEx with its own size.
  return GetTRFieldStringEx(ADSOId, ABlockName, AFieldName, kStringFieldSize, AIndex);
}

int32_t TFieldReader::GetTRFieldLongEx(const std::string& ADSOId, const std::string& ABlockName,
                                       const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldLongEx(ADSOId, ABlockName, AFieldName, AIndex);
}

int64_t TFieldReader::GetTRFieldLong64Ex(const std::string& ADSOId, const std::string& ABlockName,
                                         const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldLong64Ex(ADSOId, ABlockName, AFieldName, AIndex);
}

double TFieldReader::GetTRFieldDoubleEx(const std::string& ADSOId, const std::string& ABlockName,
                                        const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldDoubleEx(ADSOId, ABlockName, AFieldName, AIndex);
}

float TFieldReader::GetTRFieldFloatEx(const std::string& ADSOId, const std::string& ABlockName,
                                      const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldFloatEx(ADSOId, ABlockName, AFieldName, AIndex);
}

uint16_t TFieldReader::GetTRFieldWordEx(const std::string& ADSOId, const std::string& ABlockName,
                                        const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldWordEx(ADSOId, ABlockName, AFieldName, AIndex);
}

uint8_t TFieldReader::GetTRFieldByteEx(const std::string& ADSOId, const std::string& ABlockName,
                                       const std::string& AFieldName, int AIndex) {
  return FApi().GetTRFieldByteEx(ADSOId, ABlockName, AFieldName, AIndex);
}

uint8_t TFieldReader::GetTRFieldAttrEx(const std::string& ADSOId, const std::string& ABlockName,
                                       const std::string& AFieldName, int AIndex) {
  // The binding has no by-value attribute getter, so this goes through the one with an out
  // parameter and checks its result. A returned 0 can therefore mean either a failed call or an
  // attribute byte that is really 0.
  uint8_t value = 0;
  if (FApi().GetTRFieldAttr(ADSOId, ABlockName, AFieldName, value, AIndex) !=
      Dll::Api::kQuorelApiOk) {
    return 0;
  }
  return value;
}

}  // namespace OpenApi::Libs::Quorel::Engine
