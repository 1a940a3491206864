// The stand-in code library: the eight exports the program binds at start-up. The program never
// calls them, so they do nothing. OPCODEAPI_WITHOUT_LAST_EXPORT builds it without the last one,
// for the binding's tests.

#include <cstdint>

#define OPCODE_EXPORT extern "C" __attribute__((visibility("default")))

OPCODE_EXPORT int32_t OpCodeAPI_GetExpCode1(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetShCode(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetShCodeByName(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetNameByCode(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetUpjongByCode(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetFutShCode(void) { return 0; }
OPCODE_EXPORT int32_t OpCodeAPI_GetOptionATMPrice(void) { return 0; }
#ifndef OPCODEAPI_WITHOUT_LAST_EXPORT
OPCODE_EXPORT int32_t OpCodeAPI_GetOptShCode(void) { return 0; }
#endif

#undef OPCODE_EXPORT
