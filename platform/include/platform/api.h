/* Export and linkage conventions of libplatform.so. */
#ifndef PLATFORM_API_H
#define PLATFORM_API_H

#if defined(PLATFORM_BUILDING)
#define PLATFORM_API __attribute__((visibility("default")))
#else
#define PLATFORM_API
#endif

/* Marks a function whose result tells a failure that can happen at run time (memory,
   files, the system, outside input) or hands out something the caller must keep: a
   call that drops the result fails the build. Release functions, and functions that
   fail only for a NULL or misused argument, are not marked. In C++ the mark is
   [[nodiscard]], so a deliberate ignore is a (void) cast with the reason beside it; C
   cannot cast the warning away, so C code keeps the result in a variable. */
#ifdef __cplusplus
#define PLATFORM_MUST_CHECK [[nodiscard]]
#else
#define PLATFORM_MUST_CHECK __attribute__((warn_unused_result))
#endif

#ifdef __cplusplus
#define PLATFORM_BEGIN_DECLS extern "C" {
#define PLATFORM_END_DECLS }
#define PLATFORM_NOEXCEPT noexcept
#else
#define PLATFORM_BEGIN_DECLS
#define PLATFORM_END_DECLS
#define PLATFORM_NOEXCEPT
#endif

#endif
