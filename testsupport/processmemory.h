#pragma once

// Memory of this process, for benchmarks.

// Resident memory of this process, in kB (0 when it cannot be read).
long residentKb();
