#pragma once

// CORLA_SOUS_SANITIZER: this build runs under AddressSanitizer or ThreadSanitizer, which replace malloc
// themselves. GCC says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORLA_SOUS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORLA_SOUS_SANITIZER 1
#endif
#endif
