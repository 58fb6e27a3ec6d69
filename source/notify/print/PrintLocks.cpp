// The printer lock, the print-job list and its lock, made when the library loads.
#include "source/notify/print/PrintLocks.hpp"

namespace {
CCountedLock g_printerLock;
CCountedLock g_printJobListLock;
std::vector<CPrintJob*> g_printJobList;
}  // namespace

CCountedLock& PrinterLock() { return g_printerLock; }
CCountedLock& PrintJobListLock() { return g_printJobListLock; }
std::vector<CPrintJob*>& PrintJobList() { return g_printJobList; }
