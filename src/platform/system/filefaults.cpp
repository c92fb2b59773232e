/*
 * Holds countdowns that faultNow() lowers by one per matching call; the call that takes one from 1
 * to 0 is told to fail, or runs the hook first.
 */
#include "filefaults.h"

#include <atomic>
#include <utility>

namespace wsadnik::platform {

namespace {

std::atomic<int> g_faults[4];

std::atomic<int> g_hookAt;
std::function<void()> g_hook;

bool countDown(std::atomic<int>& left)
{
    int n = left.load();
    while (n > 0 && !left.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

}  // namespace

void failFileOperation(FileOperation operation, int nth)
{
    g_faults[static_cast<int>(operation)].store(nth);
}

void beforeRename(int nth, std::function<void()> hook)
{
    // Stored before its count, so a rename that sees the count finds the hook.
    g_hook = std::move(hook);
    g_hookAt.store(g_hook ? nth : 0);
}

bool faultNow(FileOperation operation)
{
    if (operation == FileOperation::Rename && countDown(g_hookAt))
        std::exchange(g_hook, nullptr)();
    return countDown(g_faults[static_cast<int>(operation)]);
}

}  // namespace wsadnik::platform
