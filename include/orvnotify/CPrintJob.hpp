// CPrintJob: a printed notification table. Columns (a title and a relative width each)
// are declared first; rows are buffered and printed a set at a time on a named queue.
// One job is not safe for concurrent use; printing is serialised process-wide. Copies
// share one job, counted: the last copy destroyed frees it. Copies used on two threads
// at once are the caller's to serialise.
#ifndef ORVNOTIFY_CPRINTJOB_HPP
#define ORVNOTIFY_CPRINTJOB_HPP

#include <orvnotify/orvnotify_export.h>

class CPrintJobImpl;
struct PrintJobAccess;

class ORVNOTIFY_API CPrintJob {
 public:
  explicit CPrintJob(const char* printerName = nullptr);
  CPrintJob(const CPrintJob& other);
  CPrintJob& operator=(const CPrintJob& other);
  virtual ~CPrintJob();

  void SetTitle(const char* title);
  void SetFont(const char* face, unsigned long size);
  int AddColumn(const char* title, unsigned long width);
  int AddRow(const char** values, int count);
  void SetPrinterName(const char* name);
  void SetRowNum(unsigned long rows);
  void SetPageSize(unsigned long width, unsigned long height);
  void SetColTitleFontBold(int bold);
  void SetPrintFrame(int frame);
  void SetPrintIndex(int index);
  void SetPrintPageNum(int pageNumbers);
  void SetPrintTime(int time);
  void SetMargin(unsigned long margin);

  static int EnumPrinter(char* buffer, unsigned long size, unsigned long* count);
  int FlushOutToPrinter();
  unsigned long GetRowDataSize();
  unsigned long GetColumn();

 private:
  friend struct PrintJobAccess;
  CPrintJobImpl* m_impl;
};

#endif
