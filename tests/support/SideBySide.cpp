// The end-to-end tables' rows, run on a few threads.
#include "tests/support/SideBySide.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Starts two to eight threads that draw row numbers from one shared atomic counter, so each row is
// played once and a thread that finishes early takes the next.
void PlaySideBySide(size_t count, const std::function<void(size_t)>& play)
{
    XInitThreads();
    std::atomic<size_t> next{0};
    // hardware_concurrency may return 0, which still gives two threads; 12 gives six.
    const unsigned workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency() / 2));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < workers; ++i) {
        pool.emplace_back([&] {
            for (size_t row; (row = next++) < count;)
                play(row);
        });
    }
    for (std::thread& worker : pool)
        worker.join();
}
