#include "goals.h"

#include <cstdio>

namespace wsadnik::bench {

const char* verdict(bool met) { return met ? "ok" : "MISSED"; }

void Goals::atMost(std::string name, double measured, double bound, double cpuRatio)
{
    m_goals.push_back({std::move(name), measured, bound, true, cpuRatio});
}

void Goals::atLeast(std::string name, double measured, double bound, double cpuRatio)
{
    m_goals.push_back({std::move(name), measured, bound, false, cpuRatio});
}

void Goals::print() const
{
    std::printf("Goals (wall time; CPU time beside it, for a machine shared with others)\n");
    for (const Goal& g : m_goals) {
        const bool met = g.atMost ? g.measured <= g.bound : g.measured >= g.bound;
        std::printf("  %-40s %7.2f   (target %s %g)   %-6s", g.name.c_str(), g.measured, g.atMost ? "<=" : ">=",
                    g.bound, verdict(met));
        if (g.cpuRatio > 0)
            std::printf("   CPU %.2f", g.cpuRatio);
        std::printf("\n");
    }
}

}  // namespace wsadnik::bench
