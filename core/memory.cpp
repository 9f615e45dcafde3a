#include "core/memory.h"

#include <malloc.h>

namespace core {

// A search that finds everyone, a row of 32,767 names and each row file that
// check looks over build arrays of megabytes and let go of them. They are
// kept for the next rather than handed back to the system: memory the system
// hands out anew is filled with zeros page by page, which costs more than the
// work (on a virtual machine many times more).
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace core
