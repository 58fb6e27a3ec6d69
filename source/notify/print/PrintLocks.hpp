// Process-wide state of printing: the printer lock (one enumeration or print at a time)
// and the C interface's list of open job handles with its own lock. Both locks are
// re-entrant; they live from library load to unload.
#pragma once

#include <vector>

#include "frame/Locks.hpp"

class CPrintJob;

CCountedLock& PrinterLock();
CCountedLock& PrintJobListLock();
// Guarded by PrintJobListLock().
std::vector<CPrintJob*>& PrintJobList();
