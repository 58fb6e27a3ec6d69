// The print backend as the print calls use it: loaded on first use, and a missing
// module traced at level 1 with the path that was tried.
#pragma once

struct PrintBackend;

// Null when printing support is not installed (the caller answers ORV_PRINT_NOT_INSTALLED).
const PrintBackend* PrintBackendFor(const char* label);
