#pragma once

// The goals a run is judged by, gathered as the comparisons go and printed
// together at the end.

#include <string>
#include <vector>

namespace wsadnik::bench {

const char* verdict(bool met);

class Goals {
public:
    // A measure that must stay at or under its bound; with the CPU time's
    // ratio beside it where there is one (0: none).
    void atMost(std::string name, double measured, double bound, double cpuRatio = 0);
    // A measure that must reach its bound.
    void atLeast(std::string name, double measured, double bound, double cpuRatio = 0);
    // A goal this run could not measure, and why, so that the table still
    // shows every goal.
    void notMeasured(std::string name, double bound, std::string why);

    void print() const;

private:
    struct Goal {
        std::string name;
        double measured;
        double bound;
        bool atMost;
        double cpuRatio;
        std::string notMeasured;  // why, when it was not
    };
    std::vector<Goal> m_goals;
};

}  // namespace wsadnik::bench
