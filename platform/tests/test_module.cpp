// A tiny shared library for the module tests: one export to bind and call.
extern "C" __attribute__((visibility("default"))) int TavuTestAdd(int a, int b) { return a + b; }
