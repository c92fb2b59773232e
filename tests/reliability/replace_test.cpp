// How a run puts its batch files in place: what the user set up on the
// earlier file stays, a set of files is replaced whole or not at all, and
// neither a fault, a killed run nor a second run at once leaves anything
// mixed or behind. Real files throughout: links, modes, owners, processes.
#include "childprocess.h"
#include "conversionrun.h"
#include "expected.h"
#include "filefaults.h"
#include "replacementfile.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wsadnik {
namespace {

namespace fs = std::filesystem;
using test::AppFolder;
using test::Child;
using test::Converted;
using test::folderNames;
using test::inChild;
using test::readFile;

// Tests tell an untouched file from a replaced one by comparing with this text and with
// kWaterFile. It closes with the end line of a batch file, so it also counts as whole where a test
// checks just the ending.
constexpr std::string_view kEarlier = "#an earlier batch file\r\n#_KONIEC\r\n";
// Serves as user and as group number, both for the files' owner and for the process that gives up
// root.
constexpr uid_t kNobody = 65534;

const expected::Kind& kWater = expected::kind("W");
// Must stay below kWater: variables at namespace scope in one file are initialised in the order
// they are defined. It is the whole file that the input "1,2,3,4,W" gives, so tests using that
// input compare with it byte for byte.
const std::string kWaterFile = expected::batchFile(kWater, expected::recordLine(kWater, "1;2;3;4"));

// input is what app.write returned for the point file, not the text of the points.
Converted convertWater(const AppFolder& app, const std::string& input)
{
    return test::convert(app.path(), input, "W");
}

// Each of the eight kinds gets its file replaced, even one with no record in the input; the tests
// that fail the eighth rename or sync count on this.
Converted convertAll(const AppFolder& app, const std::string& input)
{
    return test::convert(app.path(), input, allPointKinds());
}

// Tests compare the whole list of messages, so the wording and the full path must match what the
// converter says to the letter.
std::string cannotCreate(const AppFolder& app, std::string_view file)
{
    return "Nie można utworzyć pliku " + app.batch(file).string();
}

// The message of a write failure, as opposed to cannotCreate's, which stands for a target that
// could not be replaced.
std::string written(const AppFolder& app, std::string_view file)
{
    return "Błąd zapisu pliku " + app.batch(file).string();
}

// The order matters: once setuid has given up root, the process may no longer change its groups.
// The step cannot be taken back, so call this in a child process and not in the test itself.
bool asUser(uid_t user)
{
    return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

// stat follows links, so for a link this is the mode of its target. The mask drops the file type
// and keeps the permission, set-id and sticky bits.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(Replace, SymbolicLinkStaysALinkAndItsTargetGetsTheNewFile)
{
    struct Case {
        const char* name;
        std::string link;  // what wsad/woda.wsd points at, relative to the application folder
        std::vector<std::pair<std::string, std::string>> chain;  // further links: name, points at
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link into another folder", "../dane/woda.wsd", {}, true},
        {"link to a link", "../dane/posrednik.wsd", {{"dane/posrednik.wsd", "woda.wsd"}}, true},
        {"link whose target is not there yet", "../dane/woda.wsd", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        fs::create_directories(app.root() / "dane");
        const fs::path target = app.root() / "dane" / "woda.wsd";
        if (c.targetExists)
            app.write("dane/woda.wsd", kEarlier);
        // A relative link is resolved from the folder that holds it, so "woda.wsd" in
        // dane/posrednik.wsd means dane/woda.wsd.
        for (const auto& [name, pointsAt] : c.chain)
            fs::create_symlink(pointsAt, app.root() / name);
        // Creating a link does not need its target, which is how the case of a missing target is
        // set up. "../dane" is seen from wsad/.
        fs::create_symlink(c.link, app.batch("woda.wsd"));

        const Converted run = convertWater(app, app.write("p.txt", "1,2,3,4,W\r\n"));
        EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
        // The user is told the path of the link, not of the file behind it.
        EXPECT_EQ(run.messages, std::vector<std::string>{"Dane zapisano w pliku " + app.batch("woda.wsd").string()
                                                 + "\nZapisano punktów: 1"});
        // A rename onto the link's own name would put a plain file here. The check must stop the
        // test, because read_symlink throws on anything that is not a link.
        ASSERT_TRUE(fs::is_symlink(app.batch("woda.wsd")));
        EXPECT_EQ(fs::read_symlink(app.batch("woda.wsd")), c.link);
        EXPECT_EQ(readFile(target), kWaterFile);
        // Temporary files might be left beside the target rather than in wsad/, so both folders
        // are compared by name. For the link to a link, dane must hold posrednik.wsd and woda.wsd,
        // and nothing else.
        std::vector<std::string> inDane{"woda.wsd"};
        for (const auto& link : c.chain)
            inDane.push_back(fs::path(link.first).filename().string());
        std::ranges::sort(inDane);
        EXPECT_EQ(folderNames(app.root() / "dane"), inDane);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

TEST(Replace, LinkToADeviceOrALoopIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(const AppFolder&)> prepare;
    };
    // The three links fail in different ways: the first two resolve to something that is not a
    // regular file, ".." being the application folder as seen from wsad/, and the last points at
    // itself and resolves to nothing.
    const Case cases[] = {
        {"link to a device", [](const AppFolder& app) { fs::create_symlink("/dev/null", app.batch("woda.wsd")); }},
        {"link to a folder", [](const AppFolder& app) { fs::create_symlink("..", app.batch("woda.wsd")); }},
        {"link loop", [](const AppFolder& app) { fs::create_symlink("woda.wsd", app.batch("woda.wsd")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
        c.prepare(app);
        const Converted run = convertWater(app, input);
        EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
        EXPECT_EQ(run.messages, std::vector<std::string>{cannotCreate(app, "woda.wsd")});
        // is_symlink looks at the link itself, so it also works on the loop, where following it
        // would fail.
        EXPECT_TRUE(fs::is_symlink(app.batch("woda.wsd")));
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

TEST(Replace, PermissionBitsAreKept)
{
    // Fixes the mode of a new file whatever the caller's umask: 0666 without 022 is 0644. It also
    // makes the 0664 and 0666 cases telling, since a mode filtered by this umask would come out as
    // 0644.
    const mode_t earlier = umask(022);
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // none: no earlier file
        mode_t after;
    };
    const Case cases[] = {
        {"private file", 0600, 0600},
        {"group may read", 0640, 0640},
        {"group may write", 0664, 0664},
        {"everyone may write", 0666, 0666},
        {"owner may only write", 0200, 0200},
        {"new file, as the umask says", std::nullopt, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        if (c.before) {
            app.write("wsad/woda.wsd", kEarlier);
            // Setting the mode afterwards is not subject to the umask, unlike the mode given when
            // a file is created.
            fs::permissions(app.batch("woda.wsd"), static_cast<fs::perms>(*c.before));
        }
        // The second pass replaces the file the first one left, so the mode has to survive two
        // runs, one of a single kind and one of the whole set. In the case without an earlier
        // file, the second pass finds one of 0644.
        for (const char* kinds : {"W", "all"}) {
            SCOPED_TRACE(kinds);
            const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
            const Converted run = std::string_view(kinds) == "W" ? convertWater(app, input) : convertAll(app, input);
            EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
            EXPECT_EQ(readFile(app.batch("woda.wsd")), kWaterFile);
            EXPECT_EQ(modeOf(app.batch("woda.wsd")), c.after);
        }
    }
    // The umask belongs to the whole process and would reach later tests. The checks above are
    // EXPECTs because a failing ASSERT would return before this line.
    umask(earlier);
}

TEST(Replace, OwnerAndGroupAreKeptWhereTheRunMaySetThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    AppFolder app;
    app.write("wsad/woda.wsd", kEarlier);
    // The group differs from both the owner's number and root's, so a lost group or one mixed up
    // with the user shows.
    ASSERT_EQ(chown(app.batch("woda.wsd").c_str(), kNobody, 100), 0);
    ASSERT_EQ(chmod(app.batch("woda.wsd").c_str(), 0640), 0);
    const Converted run = convertWater(app, app.write("p.txt", "1,2,3,4,W\r\n"));
    EXPECT_EQ(run.result.outcome, ConversionOutcome::Saved);
    struct stat info {};
    ASSERT_EQ(stat(app.batch("woda.wsd").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(app.batch("woda.wsd")), kWaterFile);
}

// Read-only means: this user may not write the file. Root may write anything,
// so for root the file's own mark (no write bit at all) decides.
TEST(Replace, ReadOnlyMeansThisUserMayNotWriteIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        // Replacing a file needs write permission on the folder too: with 0755 and root as its
        // owner, nobody is refused even for a file of their own.
        mode_t folderMode;
        uid_t runner;
        bool replaced;
    };
    const Case cases[] = {
        {"root's 0644 file in a folder everyone may write", 0, 0644, 0777, kNobody, false},
        {"own 0644 file", kNobody, 0644, 0777, kNobody, true},
        {"root's file everyone may write", 0, 0666, 0777, kNobody, true},
        {"own 0444 file", kNobody, 0444, 0777, kNobody, false},
        {"own file in root's 0755 folder", kNobody, 0644, 0755, kNobody, false},
        {"root and a 0444 file of nobody's", kNobody, 0444, 0755, 0, false},
        {"root and its own 0400 file", 0, 0400, 0755, 0, false},
        {"root and nobody's 0600 file", kNobody, 0600, 0755, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
        app.write("wsad/woda.wsd", kEarlier);
        // c.owner is given as the group as well, so a runner who is not the owner is judged by the
        // bits for others.
        ASSERT_EQ(chown(app.batch("woda.wsd").c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(app.batch("woda.wsd").c_str(), c.mode), 0);
        ASSERT_EQ(chmod((app.root() / "wsad").c_str(), c.folderMode), 0);
        const std::string refused = cannotCreate(app, "woda.wsd");
        // A child does the run because giving up root lasts for the life of the process. Its exit
        // code tells the result: 0 saved, 1 refused with the right cause and message, 2 anything
        // else, 9 the change of user failed. As 2 and 9 match neither expected value, they fail
        // the test.
        const int told = inChild([&] {
            if (c.runner != 0 && !asUser(c.runner))
                return 9;
            const Converted run = convertWater(app, input);
            if (run.result.outcome == ConversionOutcome::Saved)
                return 0;
            return run.result.cause == FailureCause::CannotCreateOutput
                    && run.messages == std::vector<std::string>{refused}
                ? 1
                : 2;
        });
        EXPECT_EQ(told, c.replaced ? 0 : 1);
        EXPECT_EQ(readFile(app.batch("woda.wsd")), c.replaced ? kWaterFile : kEarlier);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

// Earlier batch files of all eight kinds, some missing, each with its own
// content so that a file put back in the wrong place shows.
std::map<std::string, std::string> earlierSet(const AppFolder& app, bool someMissing)
{
    // Returned in the same form as batchSet and run.batches, name to content, so that a test can
    // compare the folder before and after in one step.
    std::map<std::string, std::string> files;
    int n = 0;
    for (const expected::Kind& kind : expected::kKinds) {
        // n counts up just when files are to be missing; the second, fourth, sixth and eighth
        // kinds are then skipped, which leaves four files.
        if (someMissing && ++n % 2 == 0)
            continue;
        const std::string name(kind.file);
        files[name] = "#earlier " + name + "\r\n";
        app.write("wsad/" + name, files[name]);
    }
    return files;
}

// A folder standing where a batch file belongs appears with the content "(folder)", so such a
// change shows in a comparison too.
std::map<std::string, std::string> batchSet(const AppFolder& app) { return test::batchesIn(app.path()); }

// A rename that fails at any of the eight places puts back the files already
// replaced, and the user is told which file could not be replaced.
TEST(Replace, AllKindsAreAllOrNothingWhicheverRenameFails)
{
    for (const bool someMissing : {false, true}) {
        for (int fault = 1; fault <= 8; ++fault) {
            SCOPED_TRACE(std::string(someMissing ? "some earlier files missing" : "all eight earlier")
                         + ", rename " + std::to_string(fault) + " fails");
            AppFolder app;
            const std::map<std::string, std::string> before = earlierSet(app, someMissing);
            const std::string input = app.write("p.txt", "1,2,3,4,W\r\n5,6,7,8,K\r\n");
            // Set after the earlier files and the input are written, just before the run whose
            // renames are to be counted. The count starts at 1, and 0 switches the fault off.
            platform::failFileOperation(platform::FileOperation::Rename, fault);
            const Converted run = convertAll(app, input);
            platform::failFileOperation(platform::FileOperation::Rename, 0);
            EXPECT_EQ(run.result.outcome, ConversionOutcome::Failed);
            EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
            // The set is renamed in the order of kKinds, so when rename 3 fails the message must
            // name kKinds[2].
            EXPECT_EQ(run.messages, std::vector<std::string>{cannotCreate(app, expected::kKinds[fault - 1].file)});
            // With some earlier files missing, this also proves that a new file which replaced
            // nothing is taken away again, not left behind.
            EXPECT_EQ(run.batches, before);
        }
    }
}

// Two batch files linked to one file: putting back runs last first, so the
// file ends as it was before either was replaced.
TEST(Replace, FailedSetWithTwoLinksToOneFileLeavesThatFileAsItWas)
{
    AppFolder app;
    earlierSet(app, false);
    fs::create_directories(app.root() / "dane");
    app.write("dane/wspolny.wsd", kEarlier);
    for (const char* name : {"co.wsd", "tv.wsd"}) {
        fs::remove(app.batch(name));
        fs::create_symlink("../dane/wspolny.wsd", app.batch(name));
    }
    // tv.wsd is the sixth of the set, so it has been replaced by the time the seventh rename
    // fails. What was kept for the later of the two links already holds the new text written
    // through the earlier one; if that were put back last, wspolny.wsd would end with new content.
    platform::failFileOperation(platform::FileOperation::Rename, 7);
    const Converted run = convertAll(app, app.write("p.txt", "1,2,3,4,CO\r\n5,6,7,8,TV\r\n"));
    platform::failFileOperation(platform::FileOperation::Rename, 0);
    EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
    EXPECT_EQ(readFile(app.root() / "dane" / "wspolny.wsd"), kEarlier);
    EXPECT_EQ(folderNames(app.root() / "dane"), std::vector<std::string>{"wspolny.wsd"});
}

// The disk refusing to flush or close a file, or to flush the folder after
// the renames, is a write failure, whichever file it hits; nothing is
// replaced, or what was is put back.
TEST(Replace, FailingSyncOrCloseIsAWriteFailure)
{
    struct Case {
        const char* name;
        platform::FileOperation operation;
        // Counted from 1 for this operation alone; in a run of all kinds, the fifth close belongs
        // to the fifth file.
        int nth;
        bool all;
        const char* file;
    };
    // The close and sync cases fail before anything is renamed, so dropping the temporary files is
    // enough. The folder is flushed after the renames, so those two cases need the earlier files
    // put back.
    const Case cases[] = {
        {"close of the one file", platform::FileOperation::Close, 1, false, "woda.wsd"},
        {"sync of the one file", platform::FileOperation::Sync, 1, false, "woda.wsd"},
        {"close of the fifth of eight", platform::FileOperation::Close, 5, true, "telefon.wsd"},
        {"sync of the last of eight", platform::FileOperation::Sync, 8, true, "inne.wsd"},
        {"sync of the folder after one rename", platform::FileOperation::SyncFolder, 1, false, "woda.wsd"},
        {"sync of the folder after eight renames", platform::FileOperation::SyncFolder, 1, true, "co.wsd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        const std::map<std::string, std::string> before = earlierSet(app, false);
        const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
        platform::failFileOperation(c.operation, c.nth);
        const Converted run = c.all ? convertAll(app, input) : convertWater(app, input);
        platform::failFileOperation(c.operation, 0);
        EXPECT_EQ(run.result.cause, FailureCause::CannotWriteOutput);
        EXPECT_EQ(run.messages, std::vector<std::string>{written(app, c.file)});
        EXPECT_EQ(run.batches, before);
    }
}

TEST(Replace, AllKindsStopBeforeAnyRenameWhenOneTargetCannotBeReplaced)
{
    struct Case {
        const char* name;
        std::function<void(const AppFolder&)> block;
    };
    // Both blocked files come late in the set, tv.wsd sixth and inne.wsd last. A run that judged
    // each target just before its own rename would already have replaced the files ahead of it.
    const Case cases[] = {
        {"tv.wsd is a folder", [](const AppFolder& app) { fs::create_directory(app.batch("tv.wsd")); }},
        {"inne.wsd is read-only", [](const AppFolder& app) {
             // This leaves no write bit at all, so the file counts as read-only even when the
             // tests run as root.
             fs::permissions(app.batch("inne.wsd"), fs::perms::owner_read);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        earlierSet(app, false);
        // The first case needs the name free to create a folder there; in the second, tv.wsd is
        // simply missing.
        fs::remove(app.batch("tv.wsd"));
        c.block(app);
        // Taken after the block, so that the folder or the read-only file is part of what must
        // stay unchanged.
        const std::map<std::string, std::string> before = batchSet(app);
        const Converted run = convertAll(app, app.write("p.txt", "1,2,3,4,W\r\n"));
        EXPECT_EQ(run.result.cause, FailureCause::CannotCreateOutput);
        EXPECT_EQ(run.batches, before);
    }
}

// The same when the target changes while the run reads: the files are
// judged again just before the first rename.
TEST(Replace, TargetBlockedWhileTheRunWroteStopsTheSetBeforeAnyRename)
{
    AppFolder app;
    const std::map<std::string, std::string> before = earlierSet(app, false);
    // The set below holds plain pointers to these objects. Each object has its own allocation, so
    // its address stays the same while the vector grows.
    std::vector<std::unique_ptr<platform::ReplacementFile>> files;
    std::vector<platform::ReplacementFile*> set;
    for (const expected::Kind& kind : expected::kKinds) {
        files.push_back(std::make_unique<platform::ReplacementFile>());
        ASSERT_TRUE(files.back()->create(app.batch(kind.file).string()));
        ASSERT_TRUE(files.back()->write("new\r\n", 5));
        set.push_back(files.back().get());
    }
    // create has already accepted tv.wsd as a target, so it is left to commitAll to notice the
    // folder. This is why the test drives the replacement files itself instead of calling
    // convertAll.
    fs::remove(app.batch("tv.wsd"));
    fs::create_directory(app.batch("tv.wsd"));
    const platform::CommitResult result = platform::commitAll(set);
    EXPECT_EQ(result.failure, platform::CommitResult::Failure::Replace);
    // The index counts from 0 within the set, so 5 is the sixth kind, tv.wsd.
    EXPECT_EQ(result.index, 5u);
    std::map<std::string, std::string> expected = before;
    expected["tv.wsd"] = "(folder)";
    EXPECT_EQ(batchSet(app), expected);
}

// Whatever kills a run, the next run in the folder removes what it left.
TEST(Replace, KilledRunLeavesNothingThatOutlivesTheNextRun)
{
    const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGSEGV, SIGABRT};
    for (const int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        AppFolder app;
        app.write("wsad/woda.wsd", kEarlier);
        const int ended = inChild([&] {
            // The child inherits the parent's signal handlers, and a sanitizer or test runtime may
            // have installed some. With the default action the signal itself ends the child, which
            // is what the check on ended needs.
            std::signal(SIGSEGV, SIG_DFL);
            std::signal(SIGABRT, SIG_DFL);
            std::vector<std::unique_ptr<platform::ReplacementFile>> files;
            for (const expected::Kind& kind : expected::kKinds) {
                files.push_back(std::make_unique<platform::ReplacementFile>());
                if (!files.back()->create(app.batch(kind.file).string()) || !files.back()->write("part", 4))
                    return 1;
            }
            // Death by signal runs no destructors, so the eight partly written temporary files
            // stay in the folder.
            raise(signal);
            return 2;
        });
        // inChild gives a death by signal as the negative signal number, -9 for SIGKILL, and a
        // normal end as the returned code.
        EXPECT_EQ(ended, -signal);
        EXPECT_EQ(app.batchFolder().size(), 9u);  // the earlier file and eight temporary ones

        // This run writes one kind, yet it must clear what was left for all eight.
        const Converted next = convertWater(app, app.write("p.txt", "1,2,3,4,W\r\n"));
        EXPECT_EQ(next.result.outcome, ConversionOutcome::Saved);
        EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
    }
}

// Killed between two renames of a set: the earlier files it kept aside go too.
TEST(Replace, RunKilledBetweenItsRenamesLeavesNothingThatOutlivesTheNextRun)
{
    AppFolder app;
    earlierSet(app, false);
    const std::string input = app.write("p.txt", "1,2,3,4,W\r\n");
    const int ended = inChild([&] {
        // The hook is set in the child, so the parent's own runs are not affected. It fires before
        // the fifth rename, when four files have been replaced and four are still waiting.
        platform::beforeRename(5, [] { raise(SIGKILL); });
        convertAll(app, input);
        return 0;
    });
    EXPECT_EQ(ended, -SIGKILL);
    EXPECT_GT(app.batchFolder().size(), 8u);  // the earlier files kept aside, the temporary files

    const Converted next = convertWater(app, input);
    EXPECT_EQ(next.result.outcome, ConversionOutcome::Saved);
    // Just the names are checked: the killed run had replaced part of the set, and the next one
    // writes woda.wsd alone.
    EXPECT_EQ(app.batchFolder().size(), 8u);
}

// A whole run killed while it writes, at whatever moment that turns out to be.
TEST(Replace, RunKilledWhileWritingLeavesTheEarlierFile)
{
    AppFolder app;
    app.write("wsad/woda.wsd", kEarlier);
    std::string big;
    // About 20 MB of records keep the run busy long enough for the parent to catch it while its
    // temporary file exists.
    for (int i = 0; big.size() < 20 * 1024 * 1024; ++i)
        big += std::to_string(i) + ",5512345.12,4567890.34,210.50,W\r\n";
    const std::string input = app.write("big.txt", big);
    Child child([&] {
        convertWater(app, input);
        return 0;
    });
    // A second name in wsad/ means the temporary file is there. The loop also ends with the child,
    // so a run that finishes early cannot hang the test.
    while (!child.ended() && app.batchFolder().size() < 2) {
    }
    child.kill(SIGKILL);
    child.wait();
    const std::string after = readFile(app.batch("woda.wsd"));
    // The kill may land before or after the rename, so either file is accepted as long as it is
    // whole. A cut-off file would lack the end line.
    EXPECT_TRUE(after == kEarlier || after.ends_with("#_KONIEC\r\n"));

    const Converted next = convertWater(app, app.write("p.txt", "1,2,3,4,W\r\n"));
    EXPECT_EQ(next.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(app.batchFolder(), std::vector<std::string>{"woda.wsd"});
}

// A run that is alive keeps its temporary file while another run sweeps the folder.
TEST(Replace, LiveRunKeepsItsTemporaryFile)
{
    AppFolder app;
    // One pipe each way: the child reports that its temporary file exists, then waits for the
    // parent's byte before it commits.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    Child child([&] {
        platform::ReplacementFile file;
        const bool made = file.create(app.batch("gaz.wsd").string()) && file.write("gaz\r\n", 5);
        char go = made ? 'y' : 'n';
        // The read blocks while the parent does its whole run, which keeps this process and its
        // temporary file alive during the sweep.
        if (write(fromChild[1], &go, 1) != 1 || read(toChild[0], &go, 1) != 1)
            return 3;
        platform::ReplacementFile* files[] = {&file};
        return platform::commitAll(files).failure == platform::CommitResult::Failure::None ? 0 : 1;
    });
    char ready = 0;
    ASSERT_EQ(read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    const Converted other = convertWater(app, app.write("p.txt", "1,2,3,4,W\r\n"));
    EXPECT_EQ(other.result.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(app.batchFolder().size(), 2u);  // woda.wsd and the live temporary file
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    EXPECT_EQ(child.wait(), 0);
    // The commit can succeed with this content just because the other run left the temporary file
    // alone.
    EXPECT_EQ(readFile(app.batch("gaz.wsd")), "gaz\r\n");
    EXPECT_EQ(app.batchFolder(), (std::vector<std::string>{"gaz.wsd", "woda.wsd"}));
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
}

// Two runs of all kinds at once on one folder: every file whole, and the
// eight files all from one of the two runs.
TEST(Replace, TwoRunsAtOnceLeaveOneRunsWholeSet)
{
    std::string textA;
    std::string textB;
    for (int i = 0; i < 1000; ++i) {
        for (const expected::Kind& kind : expected::kKinds) {
            // The two texts differ in every coordinate but share the point numbers, so each of the
            // eight files shows which run wrote it.
            textA += std::to_string(i) + ",1,2,3," + std::string(kind.caption) + "\r\n";
            textB += std::to_string(i) + ",9,8,7," + std::string(kind.caption) + "\r\n";
        }
    }
    AppFolder aloneA;
    AppFolder aloneB;
    // Each text is first run alone in its own folder; these two sets are the only results allowed
    // when the runs compete.
    const std::map<std::string, std::string> setA = convertAll(aloneA, aloneA.write("a.txt", textA)).batches;
    const std::map<std::string, std::string> setB = convertAll(aloneB, aloneB.write("b.txt", textB)).batches;
    ASSERT_EQ(setA.size(), 8u);

    AppFolder app;
    const std::string inputA = app.write("a.txt", textA);
    const std::string inputB = app.write("b.txt", textB);
    int sets[2] = {0, 0};
    for (int round = 0; round < 20; ++round) {
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        // input is captured by value because the parameter is gone by the time the returned
        // function runs; start and app outlive both children and are captured by reference.
        const auto runAtTheSignal = [&](const std::string& input) {
            return [&, input] {
                char go = 0;
                if (read(start[0], &go, 1) != 1)
                    return 3;
                return convertAll(app, input).result.outcome == ConversionOutcome::Saved ? 0 : 1;
            };
        };
        Child a(runAtTheSignal(inputA));
        Child b(runAtTheSignal(inputB));
        // Each child takes one byte, so one write releases both at nearly the same moment.
        ASSERT_EQ(write(start[1], "gg", 2), 2);
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        close(start[0]);
        close(start[1]);
        const std::map<std::string, std::string> now = batchSet(app);
        const bool isA = now == setA;
        const bool isB = now == setB;
        EXPECT_TRUE(isA || isB) << "round " << round << ": a mixed set";
        ++sets[isA ? 0 : 1];
    }
    // Which run finishes last is up to the scheduler, so the counts go into the test report and
    // are not checked.
    RecordProperty("runA", sets[0]);
    RecordProperty("runB", sets[1]);
}

// The same, made certain: one run is held between its third and fourth
// rename while the other starts. The other must wait, so the folder ends with
// its whole set; without turns it would end with three files of one run and
// five of the other.
TEST(Replace, RunHeldMidwayThroughItsRenamesMakesTheOtherWait)
{
    AppFolder app;
    const std::string inputA = app.write("a.txt", "1,1,1,1,W\r\n");
    const std::string inputB = app.write("b.txt", "2,2,2,2,W\r\n");
    AppFolder aloneB;
    const std::map<std::string, std::string> setB = convertAll(aloneB, aloneB.write("b.txt", "2,2,2,2,W\r\n")).batches;
    earlierSet(app, false);

    int held[2];
    int go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    Child first([&] {
        // The hook stops the first run with three files replaced: it reports through held, then
        // blocks on go until the parent lets it continue.
        platform::beforeRename(4, [&] {
            char c = 'h';
            if (write(held[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
                _exit(3);
        });
        return convertAll(app, inputA).result.outcome == ConversionOutcome::Saved ? 0 : 1;
    });
    char c = 0;
    // Once this byte arrives the first run is known to be midway, so the second is sure to start
    // after it.
    ASSERT_EQ(read(held[0], &c, 1), 1);
    Child second([&] { return convertAll(app, inputB).result.outcome == ConversionOutcome::Saved ? 0 : 1; });
    usleep(500 * 1000);  // time enough for the second run to finish, were it not held back
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    // The second run waited its turn and so renamed last, which makes its set the one that
    // remains.
    EXPECT_EQ(batchSet(app), setB);
    for (int fd : {held[0], held[1], go[0], go[1]})
        close(fd);
}

// A sink that looks into wsad/ at the moment the user would see the message.
class LookingSink final : public MessageSink {
public:
    explicit LookingSink(const AppFolder& app) : m_app(app) {}
    void tell(std::string_view) override { seen.push_back(m_app.batchFolder()); }
    std::vector<std::vector<std::string>> seen;

private:
    // Held by reference, so the folder must outlive the sink.
    const AppFolder& m_app;
};

TEST(Replace, TemporaryFilesAreGoneBeforeTheUserIsTold)
{
    struct Case {
        const char* name;
        std::string input;
        platform::FileOperation fault;
        int nth;
        ConversionOutcome outcome;
    };
    // An nth of 0 sets no fault, so the operation named in the first two rows has no effect. With
    // rename 6 failing, five files are already replaced and must be put back before the message.
    const Case cases[] = {
        {"saved", "1,2,3,4,W\r\n", platform::FileOperation::Rename, 0, ConversionOutcome::Saved},
        {"malformed point file", "1,2,3,4,W\r\n5,6\r\n", platform::FileOperation::Rename, 0, ConversionOutcome::FormatError},
        {"write failure", "1,2,3,4,W\r\n", platform::FileOperation::Sync, 3, ConversionOutcome::Failed},
        {"rename failure", "1,2,3,4,W\r\n", platform::FileOperation::Rename, 6, ConversionOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app;
        earlierSet(app, false);
        // With all eight earlier files present, a saved run and a failed one must both show
        // exactly these names, so one list serves every case.
        const std::vector<std::string> names = app.batchFolder();
        LookingSink sink(app);
        platform::failFileOperation(c.fault, c.nth);
        // Called directly rather than through convertAll, because the test has to supply its own
        // sink.
        const ConversionResult result =
            ConvertPointFile(app.write("p.txt", c.input), allPointKinds(), expected::kCase.suffix, app.path(), sink);
        platform::failFileOperation(c.fault, 0);
        EXPECT_EQ(result.outcome, c.outcome);
        // Without a single message the loop below would check nothing and the case would pass.
        ASSERT_FALSE(sink.seen.empty());
        for (const std::vector<std::string>& seen : sink.seen)
            EXPECT_EQ(seen, names);
    }
}

}  // namespace
}  // namespace wsadnik
