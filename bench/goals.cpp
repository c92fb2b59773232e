/*
 * Keeps the goals of a run in the order they are added and prints them as one table. Each adding
 * method appends one row to m_goals; print reads them all and changes nothing, so it belongs after
 * the last comparison. A missed goal shows as a word in the table and is not reported to the
 * caller.
 */
#include "goals.h"

#include <algorithm>
#include <cstdio>

namespace wsadnik::bench {

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

void Goals::atMost(std::string name, double measured, double bound, double cpuRatio)
{
    m_goals.push_back({std::move(name), measured, bound, true, cpuRatio, {}});
}

void Goals::atLeast(std::string name, double measured, double bound, double cpuRatio)
{
    m_goals.push_back({std::move(name), measured, bound, false, cpuRatio, {}});
}

void Goals::notMeasured(std::string name, double bound, std::string why)
{
    // The row is stored as an at-most goal, so its target prints with "<=". The reason must not be
    // empty, since print knows an unmeasured row by that text alone.
    m_goals.push_back({std::move(name), 0, bound, true, 0, std::move(why)});
}

void Goals::print() const
{
    std::size_t width = 40;
    for (const Goal& g : m_goals)
        width = std::max(width, g.name.size());
    const int w = static_cast<int>(width);
    std::printf("Goals (wall time; CPU time beside it, for a machine shared with others)\n");
    for (const Goal& g : m_goals) {
        char target[32];
        std::snprintf(target, sizeof target, "(target %s %g)", g.atMost ? "<=" : ">=", g.bound);
        if (!g.notMeasured.empty()) {
            std::printf("  %-*s %7s   %-18s not measured: %s\n", w, g.name.c_str(), "-", target,
                        g.notMeasured.c_str());
            continue;
        }
        const bool met = g.atMost ? g.measured <= g.bound : g.measured >= g.bound;
        std::printf("  %-*s %7.2f   %-18s %-6s", w, g.name.c_str(), g.measured, target, verdict(met));
        if (g.cpuRatio > 0)
            std::printf("   CPU %.2f", g.cpuRatio);
        std::printf("\n");
    }
}

}  // namespace wsadnik::bench
