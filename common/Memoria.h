#pragma once

// Keeps a long-running process from holding on to memory it has freed. The heap stays flat from
// sale to sale, but with glibc's defaults freeing one large block (a big document, a device log
// read whole) raises the allocator's thresholds to that block's size: from then on such blocks
// come from the pass threads' arenas, which keep megabytes of freed memory resident, and the
// process grows with every sale. Fixing the thresholds keeps large blocks out of the arenas and
// lets the arenas hand back what they free. Call it first thing in main(); elsewhere than glibc
// it does nothing.
void fixaLimitesDeMemoria();
