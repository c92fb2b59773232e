// The faults a user's machine can throw at a run. Each row proves that nothing
// was lost (the earlier batch file byte for byte, no temporary file left) and
// that the user was told. Faults already proven beside the run's own tests
// (read-only batch file, no wsad, wsad a file, input missing, a folder, a
// FIFO, a device, a file size limit) are not repeated here.
#include "conversionrun.h"
#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sched.h>
#include <sys/mount.h>

namespace wsadnik {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::Converted;

constexpr std::string_view kEarlier = "#an earlier batch file\r\n#_KONIEC\r\n";
const expected::Kind& kWater = expected::kind("W");

// Where a row runs: the application folder and the point file the user chose.
struct Scene {
    fs::path app;
    fs::path input;
};

struct Row {
    const char* name;
    std::function<Scene(const AppFolder&)> prepare;
    ConversionOutcome outcome;
    std::function<std::vector<std::string>(const Scene&)> messages;
    std::string batch;  // what the batch file holds afterwards; empty: the earlier file
};

std::string batchPath(const Scene& scene) { return (scene.app / "wsad" / "woda.wsd").string(); }

std::vector<std::string> saved(const Scene& scene) { return {"Dane zapisano w pliku " + batchPath(scene) + "\nZapisano punktów: 1"}; }

std::vector<std::string> savedNone(const Scene& scene)
{
    return {"Dane zapisano w pliku " + batchPath(scene) + "\nZapisano punktów: 0 (plik nie zawiera punktów rodzaju W)"};
}

std::vector<std::string> cannotOpen(const Scene& scene)
{
    return {"Nie można otworzyć pliku " + scene.input.string()};
}

// A file the picker listed, then gone before the double-click reached the run.
Scene listedThenGone(const AppFolder& app, const std::function<void(const fs::path&)>& vanish)
{
    const fs::path load = app.root() / "load";
    fs::create_directories(load);
    std::ofstream(load / "punkty.txt") << "1,2,3,4,W\r\n";
    const fs::path chosen = fs::directory_iterator(load)->path();
    vanish(chosen);
    return {app.root(), chosen};
}

void runRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    AppFolder folder;
    const Scene scene = row.prepare(folder);
    fs::create_directories(scene.app / "wsad");
    std::ofstream(scene.app / "wsad" / "woda.wsd", std::ios::binary) << kEarlier;

    const Converted run = test::convert(scene.app.string(), scene.input.string(), "W");
    EXPECT_EQ(run.result.outcome, row.outcome);
    EXPECT_EQ(run.messages, row.messages(scene));
    // The batch file and nothing beside it.
    const std::map<std::string, std::string> batches{{"woda.wsd", row.batch.empty() ? std::string(kEarlier) : row.batch}};
    EXPECT_EQ(run.batches, batches);
}

TEST(Faults, NothingIsLostAndTheUserIsTold)
{
    const std::string batch = expected::batchFile(kWater, expected::recordLine(kWater, "1;2;3;4"));
    const Row rows[] = {
        {"Polish letters and blanks in the folder and file names",
         [](const AppFolder& app) {
             const fs::path root = app.root() / "Zakład Łódź";
             fs::create_directories(root / "load");
             std::ofstream(root / "load" / "punkty ż.txt") << "1,2,3,4,W\r\n";
             return Scene{root, root / "load" / "punkty ż.txt"};
         },
         ConversionOutcome::Saved, saved, batch},
        {"Polish letters and blanks in the name of a missing input",
         [](const AppFolder& app) {
             return Scene{app.root() / "Zakład Łódź", app.root() / "Zakład Łódź" / "brak ąę.txt"};
         },
         ConversionOutcome::Failed, cannotOpen, ""},
        {"input removed after it was listed",
         [](const AppFolder& app) {
             return listedThenGone(app, [](const fs::path& file) { fs::remove(file); });
         },
         ConversionOutcome::Failed, cannotOpen, ""},
        {"input's folder removed after it was listed (a card pulled out)",
         [](const AppFolder& app) {
             return listedThenGone(app, [](const fs::path& file) { fs::remove_all(file.parent_path()); });
         },
         ConversionOutcome::Failed, cannotOpen, ""},
        {"input of 0 bytes",
         [](const AppFolder& app) { return Scene{app.root(), app.write("pusty.txt", "")}; },
         ConversionOutcome::Saved, savedNone, expected::batchFile(kWater, "")},
    };
    for (const Row& row : rows)
        runRow(row);
}

// A full disk as a real small file system. The test mounts it in a mount
// namespace of its own, so nothing stays mounted if it dies; without the
// right to mount (not root) it is skipped, the file size limit test covers
// the same path.
TEST(Faults, FullDiskKeepsTheEarlierFile)
{
    AppFolder folder;
    const fs::path mountPoint = folder.root() / "maly dysk";
    fs::create_directories(mountPoint);
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";

    std::string big;
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += std::to_string(i) + ",5512345.12,4567890.34,210.50,W\r\n";
    const std::string input = folder.write("duzy.txt", big);
    const Row row{"tmpfs of 1 MiB",
                  [&](const AppFolder&) { return Scene{mountPoint, input}; },
                  ConversionOutcome::Failed,
                  [](const Scene& scene) { return std::vector<std::string>{"Błąd zapisu pliku " + batchPath(scene)}; },
                  ""};
    runRow(row);
    EXPECT_EQ(::umount(mountPoint.c_str()), 0);
}

}  // namespace
}  // namespace wsadnik
