#pragma once
// Whether this program is built with AddressSanitizer (gcc or clang): such a
// build reserves its shadow memory at start, and gcc's keeps libraries that
// bind "unique" objects loaded for good.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_ASAN_BUILD 1
#endif
#endif
#ifdef ZK_ASAN_BUILD
constexpr bool kAsanBuild = true;
#else
constexpr bool kAsanBuild = false;
#endif
