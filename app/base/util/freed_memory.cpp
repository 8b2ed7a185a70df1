#include "base/util/freed_memory.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freed_memory {

void placeBigBlocksApart()
{
#if defined(__GLIBC__)
    // Blocks of 2 MiB and more (a list's text and its index) are mapped on their own and given
    // back whole when freed. By default the threshold rises to the size of the largest mapped
    // block ever freed (up to 32 MiB): once a refresh has freed the last lists, blocks of a new
    // list up to that size come from the threads' heaps instead, where the space they leave is
    // never given back, and each refresh leaves the process larger. The pages as they arrive
    // (about 0.5 MB each) stay below it: mapping each anew costs more time than the opening has.
    mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
    // Free space at the top of a heap is kept up to 4 MiB, so the next page's buffer reuses it
    // instead of being faulted in again: an opening faults in fewer pages than with the default
    // setting or with 1 MiB. giveBack() returns what the main heap keeps once the load is done;
    // a worker's heap keeps at most this much.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void giveBack()
{
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

}  // namespace freed_memory
