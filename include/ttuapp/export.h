/* Export and packing macros shared by every public header of the library. */
#ifndef TTUAPP_EXPORT_H
#define TTUAPP_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define TTU_API __attribute__((visibility("default")))
#else
#define TTU_API
#endif

#ifdef __cplusplus
#define TTU_EXTERN_C_BEGIN extern "C" {
#define TTU_EXTERN_C_END }
#define TTU_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define TTU_EXTERN_C_BEGIN
#define TTU_EXTERN_C_END
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TTU_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C99: a negative array size fails the build. */
#define TTU_SA_CAT2(a, b) a##b
#define TTU_SA_CAT(a, b) TTU_SA_CAT2(a, b)
#define TTU_STATIC_ASSERT(cond, msg) \
  typedef char TTU_SA_CAT(ttu_static_assert_, __COUNTER__)[(cond) ? 1 : -1]
#endif
#endif

/* Records that cross the library boundary are packed: #pragma pack(push, 1)
 * ... #pragma pack(pop) surrounds them in each header. */

#endif
