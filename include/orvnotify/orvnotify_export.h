/* Export and calling-convention macros shared by every public header. */
#ifndef ORVNOTIFY_EXPORT_H
#define ORVNOTIFY_EXPORT_H

#define ORVNOTIFY_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define ORVNOTIFY_EXTERN_C_BEGIN extern "C" {
#define ORVNOTIFY_EXTERN_C_END }
#else
#define ORVNOTIFY_EXTERN_C_BEGIN
#define ORVNOTIFY_EXTERN_C_END
#endif

#endif
