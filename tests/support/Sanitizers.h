// Whether this test build runs under AddressSanitizer; used by the tests that count the heap, which
// skip themselves there: the sanitizer's allocator is its own and mallinfo2 does not describe it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SKYVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKYVANE_ASAN 1
#endif
#endif
