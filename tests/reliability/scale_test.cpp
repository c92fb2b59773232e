// Inputs far beyond a survey's size, run through the built converter as a
// user runs it, so that its peak memory can be read off the finished child.
#include "converter.h"
#include "expected.h"
#include "pointshapes.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wsadnik::test::AppFolder;
using wsadnik::test::PointFile;
using wsadnik::test::readFile;
using wsadnik::test::runConverter;

using wsadnik::expected::kRegisterCase;

constexpr std::string_view kEarlier = "#an earlier batch file\r\n#_KONIEC\r\n";
const wsadnik::expected::Kind& kWater = wsadnik::expected::kind("W");
const wsadnik::test::FileShape& kPlain = wsadnik::test::kFileShapes[0];

// A record line of kind W under the case data the converter is given.
std::string waterLine(const std::string& items)
{
    return wsadnik::expected::recordLine(kWater, items, kRegisterCase.suffix1250);
}

// The bound the program promises whatever the file's size. A sanitizer build
// spends its own memory on shadow and quarantine, so there only the outcome
// is checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxRssKiB = 0;
#else
constexpr long kMaxRssKiB = 16 * 1024;
#endif

// What the batch file must hold: its line count and its last record line.
struct Expected {
    std::uint64_t lines = 0;
    std::string lastRecord;
};

// Counts lines and keeps the last two without holding the file.
Expected readBatch(const fs::path& path, std::string& header)
{
    std::ifstream in(path, std::ios::binary);
    Expected seen;
    std::string line, previous;
    while (std::getline(in, line)) {
        if (++seen.lines == 1)
            header = line + "\n";
        previous = std::move(seen.lastRecord);
        seen.lastRecord = line + "\n";
    }
    seen.lastRecord.swap(previous);  // the line before "#_KONIEC"
    return seen;
}

struct Row {
    const char* name;
    std::function<Expected(const fs::path&)> generate;  // empty lines: refused
    int exitCode;
    std::string err;
};

class Scale : public testing::Test {
protected:
    void runRow(const Row& row)
    {
        SCOPED_TRACE(row.name);
        const fs::path batch = m_root / "app" / "wsad" / "woda.wsd";
        std::ofstream(batch, std::ios::binary) << kEarlier;
        const fs::path input = m_root / "punkty.txt";
        const Expected expected = row.generate(input);

        const auto child = runConverter({"--app-folder", (m_root / "app").string(), "--kind", "W",
                                         "--kerg", std::string(kRegisterCase.kerg), "--precinct",
                                         std::string(kRegisterCase.precinct), input.string()});
        fs::remove(input);
        EXPECT_EQ(child.exitCode, row.exitCode);
        EXPECT_EQ(child.err, row.err);
        if (kMaxRssKiB > 0) {
            EXPECT_LE(child.maxRssKiB, kMaxRssKiB);
        }
        std::cout << "[ measured ] " << row.name << ": peak " << child.maxRssKiB << " KiB\n";
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(m_root / "app" / "wsad"), {}),
                  std::vector<fs::path>{batch});

        if (expected.lines == 0) {
            EXPECT_EQ(child.out, "");
            EXPECT_EQ(readFile(batch), kEarlier);
            return;
        }
        // Header and end line are no points.
        EXPECT_EQ(child.out, "Dane zapisano w pliku " + batch.string() + "\nZapisano punktów: "
                                 + std::to_string(expected.lines - 2) + "\n");
        std::string header;
        const Expected written = readBatch(batch, header);
        EXPECT_EQ(header, wsadnik::expected::headerLine(kWater));
        EXPECT_EQ(written.lines, expected.lines);
        EXPECT_EQ(written.lastRecord, expected.lastRecord);
        const std::string endLine = wsadnik::expected::endLine();
        std::ifstream end(batch, std::ios::binary | std::ios::ate);
        end.seekg(-static_cast<std::streamoff>(endLine.size()), std::ios::end);
        std::string last(endLine.size(), '\0');
        end.read(last.data(), static_cast<std::streamsize>(last.size()));
        EXPECT_EQ(last, endLine);
    }

    AppFolder m_app{"app"};
    fs::path m_root = m_app.scratch();
};

constexpr std::size_t k50MB = 50u * 1024 * 1024;

TEST_F(Scale, HugeLinesKeepMemoryFlat)
{
    const Row rows[] = {
        {"one line of 50 MB holding many records, no line end",
         [](const fs::path& path) {
             // Every thousandth record is of the kind, so the output stays small.
             PointFile file(path, kPlain);
             Expected expected{2, ""};
             for (std::uint64_t i = 1; file.size() < k50MB; ++i) {
                 const bool water = i % 1000 == 0;
                 if (i > 1)
                     file.put(",");
                 file.put(std::to_string(i) + ",5512345.12,4567890.34,210.50," + (water ? "w" : "K"));
                 if (water) {
                     ++expected.lines;
                     expected.lastRecord = waterLine(std::to_string(i) + ";5512345.12;4567890.34;210.50");
                 }
             }
             return expected;
         },
         0, ""},
        {"one item of 50 MB",
         [](const fs::path& path) {
             PointFile file(path, kPlain);
             const std::string block(1024 * 1024, '7');
             while (file.size() < k50MB)
                 file.put(block);
             return Expected{};
         },
         2, "Niepoprawny format pliku!\nWiersz 1, element 1: element jest za długi\n"},
    };
    for (const Row& row : rows)
        runRow(row);
}

TEST_F(Scale, TenMillionRecords)
{
    runRow({"10 million records",
            [](const fs::path& path) {
                PointFile file(path, kPlain);
                constexpr std::uint64_t kRecords = 10'000'000;
                for (std::uint64_t i = 1; i <= kRecords; ++i)
                    file.record({std::to_string(i), "1.5", "2.5", "3.5", "W"});
                return Expected{kRecords + 2, waterLine("10000000;1.5;2.5;3.5")};
            },
            0, ""});
}

}  // namespace
