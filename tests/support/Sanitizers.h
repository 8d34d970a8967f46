#pragma once

// Which sanitizer the tests were built with, for the tests that cannot run
// under one.
namespace ziqiao::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Both reserve terabytes of address space up front, so that a cap on it
// stops the program before it starts.
inline constexpr bool kAddressSpaceLimitsWork = !kAddressSanitizer && !kThreadSanitizer;
inline const char* const kNoAddressLimitReason =
    "address-space limits do not apply under a sanitizer (it reserves terabytes up front)";

}  // namespace ziqiao::testing
