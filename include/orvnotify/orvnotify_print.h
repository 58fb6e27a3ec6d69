/* ORVNotify C interface: printed notification tables. A print job collects rows of text
 * under declared columns and prints them, a set at a time, on a named queue. Includable
 * from C. A handle is the job pointer that an open call gives out; it is valid until
 * ClosePrinterNotify. The handle list is thread-safe, but one handle must not be closed
 * while another thread uses it. */
#ifndef ORVNOTIFY_PRINT_H
#define ORVNOTIFY_PRINT_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. */
#define ORVNOTIFY_PRINT_CODES(X)                                                              \
  X(ORV_PRINT_NO_MEMORY, -1000001, "out of memory registering the print job")                \
  X(ORV_PRINT_NO_DEVICE, -1000002, "the printer could not be opened (empty or unknown queue)") \
  X(ORV_PRINT_BAD_COLUMNS, -1000023, "a bad column list or a bad row value")                  \
  X(ORV_PRINT_INVALID_PARAMETER, -1000024, "an invalid parameter or an unknown print job handle") \
  X(ORV_PRINT_NO_COLUMNS, -1000026, "the print job has no columns")                           \
  X(ORV_PRINT_SPOOLER_REFUSED, -1000028, "the spooler refused the document or a page")          \
  X(ORV_PRINT_NOT_INSTALLED, -1000030, "printing support is not installed (the print module could not be loaded)")

enum { ORVNOTIFY_PRINT_CODES(ORVNOTIFY_ENUM_CODE) ORV_PRINT_CODES_END_ = 0 };

/* A column of OpenPrinterNotifyNew: relative width (not 0) and title. */
typedef struct ORV_PrintColumn {
  unsigned long width;
  const char* title;
} ORV_PrintColumn;

ORVNOTIFY_EXTERN_C_BEGIN

/* The queue names, each ended by a zero byte, then one more zero byte; *count names.
 * Returns non-zero on success, 0 on failure or bad arguments. */
ORVNOTIFY_API int OrvEnumPrinter(char* buffer, unsigned long size, unsigned long* count);

/* Opens a job: after the column count come that many pairs (const char* title,
 * unsigned long width); pass widths as unsigned long (10UL). A width of 0 skips the
 * column. At most 99 columns. */
ORVNOTIFY_API int OpenPrinterNotify(const char* printerName, void** handle, unsigned int columnCount, ...);
/* Opens a job from an array of at most 100 column records. */
ORVNOTIFY_API int OpenPrinterNotifyNew(const char* printerName, void** handle, unsigned int columnCount,
                                       const ORV_PrintColumn* columns);

ORVNOTIFY_API int SetPrinterNotifyTitle(void* handle, const char* title);
/* Rows buffered before they are printed; above 1000 becomes 1000; 0 prints nothing. */
ORVNOTIFY_API int SetPrinterNotifyRowsPerNotify(void* handle, unsigned int rows);
/* Face name and size (negative: character height) in layout units. */
ORVNOTIFY_API int SetPrinterNotifyFont(void* handle, const char* face, unsigned long size);
ORVNOTIFY_API int SetPrinterNotifyColTitleFontBold(void* handle, int bold);
ORVNOTIFY_API int SetPrinterNotifyPrintFrame(void* handle, int frame);
ORVNOTIFY_API int SetPrinterNotifyPrintIndex(void* handle, int index);
ORVNOTIFY_API int SetPrinterNotifyPrintPageNum(void* handle, int pageNumbers);
ORVNOTIFY_API int SetPrinterNotifyPrintTime(void* handle, int time);
/* In layout units; above 50 becomes 50. */
ORVNOTIFY_API int SetPrinterNotifyMargin(void* handle, unsigned long margin);
/* Stored only. */
ORVNOTIFY_API int SetPrinterNotifyPageSize(void* handle, unsigned long width, unsigned long height);
/* Prints the buffered rows now; 0 when none is buffered. */
ORVNOTIFY_API int PrinterNotifyFlushBuffer(void* handle);
/* Adds a row: one const char* value per column. */
ORVNOTIFY_API int DoPrinterNotify(void* handle, ...);
ORVNOTIFY_API int DoPrinterNotifyNew(void* handle, int count, const char** values);
/* Prints what is buffered, then destroys the job; returns the print result. */
ORVNOTIFY_API int ClosePrinterNotify(void* handle);

ORVNOTIFY_EXTERN_C_END

#endif
