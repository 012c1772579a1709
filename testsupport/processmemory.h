#pragma once

// Memory of this process, or of another one, for benchmarks and memory
// tests.

#include <sys/types.h>

// Resident memory of this process, in kB (0 when it cannot be read).
long residentKb();
// Resident memory of process pid, in kB (0 when it cannot be read).
long residentKb(pid_t pid);
