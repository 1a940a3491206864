#pragma once
// The readers of one field of the latest reply of a DSO id, through an engine's instance of the
// library binding. Each engine's session is one (the binding is reached through the accessor the
// session was made with, on first read). User-interface thread only, as the binding.

#include <cstdint>
#include <string>

namespace OpenApi::Libs::Quorel::Dll::Api {
class TQuorelApi;
}

namespace OpenApi::Libs::Quorel::Engine {

class TFieldReader {
 public:
  using TApiAccessor = Dll::Api::TQuorelApi& (*)();
  // The buffer of GetTRFieldStringEx2, in characters.
  static constexpr int kStringFieldSize = 1024;

  explicit TFieldReader(TApiAccessor AApi) : FApi(AApi) {}

  std::string GetTRFieldStringEx(const std::string& ADSOId, const std::string& ABlockName,
                                 const std::string& AFieldName, int ABufferSize, int AIndex = 0);
  std::string GetTRFieldStringEx2(const std::string& ADSOId, const std::string& ABlockName,
                                  const std::string& AFieldName, int AIndex = 0);
  int32_t GetTRFieldLongEx(const std::string& ADSOId, const std::string& ABlockName,
                           const std::string& AFieldName, int AIndex = 0);
  int64_t GetTRFieldLong64Ex(const std::string& ADSOId, const std::string& ABlockName,
                             const std::string& AFieldName, int AIndex = 0);
  double GetTRFieldDoubleEx(const std::string& ADSOId, const std::string& ABlockName,
                            const std::string& AFieldName, int AIndex = 0);
  float GetTRFieldFloatEx(const std::string& ADSOId, const std::string& ABlockName,
                          const std::string& AFieldName, int AIndex = 0);
  uint16_t GetTRFieldWordEx(const std::string& ADSOId, const std::string& ABlockName,
                            const std::string& AFieldName, int AIndex = 0);
  uint8_t GetTRFieldByteEx(const std::string& ADSOId, const std::string& ABlockName,
                           const std::string& AFieldName, int AIndex = 0);
  // The field's attribute byte, 0 when the call fails.
  uint8_t GetTRFieldAttrEx(const std::string& ADSOId, const std::string& ABlockName,
                           const std::string& AFieldName, int AIndex = 0);

 private:
  TApiAccessor FApi;
};

}  // namespace OpenApi::Libs::Quorel::Engine
