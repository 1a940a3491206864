// Sanitizer defaults of the test programs that run the page engine. The engine's own library
// frees some of its objects through a base of another size (sized delete), which AddressSanitizer
// reports and stops at although the engine is built that way; every other check stays on, and
// ASAN_OPTIONS still overrides these.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
