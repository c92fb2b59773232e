// The Windows side of the replace, checked under wine: the read-only
// attribute, attributes kept, a set of eight all or nothing whichever rename
// fails, a dead run's temporary file removed and a live one's kept, a failing
// close told as a write failure, a batch file another program holds for a
// moment waited for and one held for good refused.
#include "console.h"
#include "filefaults.h"
#include "replacementfile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

using namespace wsadnik::platform;

namespace {

// Łódź in the folder name: paths go to the system as UTF-16.
const std::string kFolder = "C:\\wsadnik-check-\xC5\x81\xC3\xB3" "d\xC5\xBA";
const std::wstring kWideFolder = L"C:\\wsadnik-check-\u0141\u00F3d\u017A";
const char* const kNames[] = {"co.wsd", "energia.wsd", "gaz.wsd", "kanaliza.wsd",
                              "telefon.wsd", "tv.wsd", "woda.wsd", "inne.wsd"};

std::wstring widePath(const std::string& name)
{
    return kWideFolder + L"\\" + std::wstring(name.begin(), name.end());
}

std::vector<std::wstring> names()
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((kWideFolder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            found.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

void empty()
{
    for (const std::wstring& name : names()) {
        SetFileAttributesW((kWideFolder + L"\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((kWideFolder + L"\\" + name).c_str());
    }
}

void put(const std::string& name, const std::string& bytes)
{
    const HANDLE file = CreateFileW(widePath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(file);
}

std::string get(const std::string& name)
{
    const HANDLE file = CreateFileW(widePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    char buf[256];
    DWORD got = 0;
    ReadFile(file, buf, sizeof buf, &got, nullptr);
    CloseHandle(file);
    return std::string(buf, got);
}

// Another process opens the file without sharing, as a virus scanner does,
// and holds it for ms milliseconds; returns once it holds the file.
PROCESS_INFORMATION holdElsewhere(const std::string& name, int ms)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" hold \"" + widePath(name) + L"\" "
        + std::to_wstring(ms);
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"wsadnik-check-held");
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION holder{};
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &start, &holder));
    EXPECT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    return holder;
}

int hold(const wchar_t* path, int ms)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"wsadnik-check-held");
    SetEvent(ready);
    Sleep(static_cast<DWORD>(ms));
    CloseHandle(file);
    return 0;
}

CommitResult replaceOne(const std::string& name, const std::string& bytes)
{
    ReplacementFile file;
    if (!file.create(kFolder + "\\" + name))
        return {CommitResult::Failure::Replace, 0};
    file.write(bytes.data(), bytes.size());
    ReplacementFile* set[] = {&file};
    return commitAll(set);
}

void endHolder(const PROCESS_INFORMATION& holder)
{
    WaitForSingleObject(holder.hProcess, 10000);
    CloseHandle(holder.hProcess);
    CloseHandle(holder.hThread);
}

constexpr auto kNone = CommitResult::Failure::None;
constexpr auto kReplace = CommitResult::Failure::Replace;

// Each case in an empty folder with Polish letters in its name.
class WindowsReplace : public testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(kWideFolder.c_str(), nullptr);
        empty();
    }
    void TearDown() override
    {
        empty();
        RemoveDirectoryW(kWideFolder.c_str());
    }
};

}  // namespace


TEST_F(WindowsReplace, ReadOnlyAttributeRefusesAndHiddenIsKept)
{
    EXPECT_EQ(replaceOne("woda.wsd", "abc").failure, kNone);
    EXPECT_EQ(get("woda.wsd"), "abc");
    EXPECT_EQ(names().size(), 1u);

    SetFileAttributesW(widePath("woda.wsd").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(replaceOne("woda.wsd", "x").failure, kReplace);
    EXPECT_EQ(get("woda.wsd"), "abc");

    SetFileAttributesW(widePath("woda.wsd").c_str(), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(replaceOne("woda.wsd", "hidden").failure, kNone);
    EXPECT_TRUE(GetFileAttributesW(widePath("woda.wsd").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(names().size(), 1u);
}

// Four earlier files and four missing; the nth rename fails.
TEST_F(WindowsReplace, SetOfEightIsAllOrNothingWhicheverRenameFails)
{
    for (int fault = 1; fault <= 8; ++fault) {
        SCOPED_TRACE(fault);
        empty();
        for (int i = 0; i < 8; i += 2)
            put(kNames[i], std::string("earlier ") + kNames[i]);
        std::vector<std::unique_ptr<ReplacementFile>> files;
        std::vector<ReplacementFile*> set;
        for (const char* name : kNames) {
            files.push_back(std::make_unique<ReplacementFile>());
            EXPECT_TRUE(files.back()->create(kFolder + "\\" + name));
            files.back()->write("new", 3);
            set.push_back(files.back().get());
        }
        failFileOperation(FileOperation::Rename, fault);
        const CommitResult result = commitAll(set);
        failFileOperation(FileOperation::Rename, 0);
        EXPECT_EQ(result.failure, kReplace);
        EXPECT_EQ(result.index, static_cast<std::size_t>(fault - 1));
        EXPECT_EQ(names().size(), 4u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(get(kNames[i]), i % 2 ? "(none)" : std::string("earlier ") + kNames[i]) << kNames[i];
    }
}

// A dead run's temporary file goes at the next run; a live one's stays.
TEST_F(WindowsReplace, DeadRunsTemporaryFileSweptLiveRunsKept)
{
    ReplacementFile live;
    EXPECT_TRUE(live.create(kFolder + "\\gaz.wsd"));
    put(".woda.wsd.wsadnik-1-2-3.tmp", "dead");
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(replaceOne("woda.wsd", "next").failure, kNone);
    EXPECT_EQ(names().size(), 2u);  // woda.wsd and the live file
    live.discard();
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(WindowsReplace, FailingCloseIsAWriteFailure)
{
    put("woda.wsd", "next");
    ReplacementFile closing;
    EXPECT_TRUE(closing.create(kFolder + "\\woda.wsd"));
    failFileOperation(FileOperation::Close, 1);
    ReplacementFile* one[] = {&closing};
    EXPECT_EQ(commitAll(one).failure, CommitResult::Failure::Write);
    failFileOperation(FileOperation::Close, 0);
    EXPECT_EQ(get("woda.wsd"), "next");
    EXPECT_EQ(names().size(), 1u);
}

// Held for a moment: the run waits and replaces it. Held for good: the run
// gives up after a while, and the earlier file stays.
TEST_F(WindowsReplace, FileHeldForAMomentIsWaitedFor)
{
    put("woda.wsd", "earlier");
    PROCESS_INFORMATION holder = holdElsewhere("woda.wsd", 300);
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(replaceOne("woda.wsd", "after a hold").failure, kNone);
    EXPECT_GE(GetTickCount64() - before, 200u);
    EXPECT_EQ(get("woda.wsd"), "after a hold");
    EXPECT_EQ(names().size(), 1u);
    endHolder(holder);
}

TEST_F(WindowsReplace, FileHeldForGoodIsRefusedAndKept)
{
    put("woda.wsd", "after a hold");
    PROCESS_INFORMATION holder = holdElsewhere("woda.wsd", 60000);
    EXPECT_EQ(replaceOne("woda.wsd", "x").failure, kReplace);
    TerminateProcess(holder.hProcess, 0);
    endHolder(holder);
    EXPECT_EQ(get("woda.wsd"), "after a hold");
    // The earlier file kept aside shares the held file's lock, so it may
    // stay until the next run sweeps it.
    for (const std::wstring& name : names())
        EXPECT_TRUE(name == L"woda.wsd" || name.ends_with(L".bak"));
    EXPECT_EQ(replaceOne("gaz.wsd", "next").failure, kNone);
    EXPECT_EQ(names().size(), 2u);
}

TEST(WindowsConsole, PrintsPolishLetters)
{
    EXPECT_EQ(print(Stream::Out, "Łódź: "), PrintStatus::Printed);
}

// The test program is also the other process that holds a file.
int main(int argc, char** argv)
{
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wideCount == 4 && std::wstring(wide[1]) == L"hold")
        return hold(wide[2], std::stoi(wide[3]));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
