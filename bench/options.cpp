/*
 * Turns the command line into an Options value. parse starts from the defaults in Options and
 * applies the arguments from left to right, so a later one overrides an earlier one. Counts pass
 * through number and lists through numbers. Whatever these refuse, like an unknown option, makes
 * parse return nothing, and main then prints kUsage and exits with 64.
 */
#include "options.h"

#include <sstream>
#include <string>

namespace wsadnik::bench {

const char kUsage[] =
    "usage: wsadnik-bench [--records N,N,...] [--memory-records N,N,...] [--rounds R] [--quick]\n"
    "                     [--dir DIR] [--disk-dir DIR] [--converter PATH] [--keep]\n"
    "  --records L          sizes of the timed comparison (default 1000000,10000000);\n"
    "                       the shapes and the disk run use the first\n"
    "  --memory-records L   sizes at which peak memory and time per record are taken\n"
    "                       (default 1000000,10000000,20000000: the last is 100M items)\n"
    "  --rounds R           timed rounds, alternating, medians reported (default 11)\n"
    "  --quick              100000 records, memory at 100000,1000000, 3 rounds\n"
    "  --dir DIR            the scratch folder's place (default /dev/shm, a tmpfs)\n"
    "  --disk-dir DIR       where the disk run writes (default /var/tmp)\n"
    "  --keep               leave the scratch folder behind\n"
    "Instructions per record are counted at 200000 records whenever valgrind is on PATH.\n";

namespace {

std::optional<std::uint64_t> number(const std::string& text)
{
    std::uint64_t value = 0;
    std::size_t used = 0;
    // stoull throws when the text holds no number or one too large for its type; both become an
    // empty result.
    try {
        value = std::stoull(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    // stoull stops quietly at the first character it cannot use: "10k" gives 10 with used at 2 of
    // 3, and is refused here. Zero is refused because memoryComparison divides by the record count
    // and a median needs at least one round.
    if (used != text.size() || value == 0)
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint64_t>> numbers(const std::string& text)
{
    std::vector<std::uint64_t> values;
    std::stringstream list(text);
    // "1,,2" is refused for its empty item, while "1,2," passes, as getline finds nothing after
    // the last comma. An empty text gives an empty list, not a failure.
    for (std::string item; std::getline(list, item, ',');) {
        const auto n = number(item);
        if (!n)
            return std::nullopt;
        values.push_back(*n);
    }
    return values;
}

}  // namespace

std::optional<Options> parse(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch below and ends in the
        // refusal.
        const bool hasValue = i + 1 < argc;
        // Only these three settings change, and order counts: "--quick --rounds 5" runs 5 rounds,
        // "--rounds 5 --quick" runs 3.
        if (arg == "--quick") {
            options.timedRecords = {100'000};
            options.memoryRecords = {100'000, 1'000'000};
            options.rounds = 3;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--records" && hasValue) {
            const auto list = numbers(argv[++i]);
            // main takes the first timed size for the shape and disk comparisons, so this list
            // must not be empty.
            if (!list || list->empty())
                return std::nullopt;
            options.timedRecords = *list;
        } else if (arg == "--memory-records" && hasValue) {
            const auto list = numbers(argv[++i]);
            if (!list)
                return std::nullopt;
            options.memoryRecords = *list;
        } else if (arg == "--rounds" && hasValue) {
            const auto n = number(argv[++i]);
            if (!n)
                return std::nullopt;
            options.rounds = int(*n);
        } else if (arg == "--dir" && hasValue) {
            options.folder = argv[++i];
        } else if (arg == "--disk-dir" && hasValue) {
            options.disk = argv[++i];
        } else if (arg == "--converter" && hasValue) {
            options.converter = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace wsadnik::bench
