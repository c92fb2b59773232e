// The Windows side of the replace, checked under wine: the read-only
// attribute, attributes kept, a set of eight all or nothing whichever rename
// fails, a dead run's temporary file removed and a live one's kept, a failing
// close told as a write failure, a batch file another program holds for a
// moment waited for and one held for good refused. A CTest test of the
// Windows build.
#include "console.h"
#include "filefaults.h"
#include "replacementfile.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace wsadnik::platform;

namespace {

int g_failures = 0;

void check(bool ok, int line, const char* what)
{
    if (!ok) {
        std::printf("FAIL line %d: %s\n", line, what);
        ++g_failures;
    }
}
#define CHECK(c) check((c), __LINE__, #c)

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
    CHECK(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &start, &holder));
    CHECK(WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0);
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

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 4 && std::wstring(argv[1]) == L"hold")
        return hold(argv[2], std::stoi(argv[3]));

    CreateDirectoryW(kWideFolder.c_str(), nullptr);
    empty();

    CHECK(replaceOne("woda.wsd", "abc").failure == CommitResult::Failure::None);
    CHECK(get("woda.wsd") == "abc");
    CHECK(names().size() == 1);

    SetFileAttributesW(widePath("woda.wsd").c_str(), FILE_ATTRIBUTE_READONLY);
    CHECK(replaceOne("woda.wsd", "x").failure == CommitResult::Failure::Replace);
    CHECK(get("woda.wsd") == "abc");

    SetFileAttributesW(widePath("woda.wsd").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CHECK(replaceOne("woda.wsd", "hidden").failure == CommitResult::Failure::None);
    CHECK(GetFileAttributesW(widePath("woda.wsd").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    CHECK(names().size() == 1);

    // Four earlier files and four missing; the nth rename fails.
    for (int fault = 1; fault <= 8; ++fault) {
        empty();
        for (int i = 0; i < 8; i += 2)
            put(kNames[i], std::string("earlier ") + kNames[i]);
        std::vector<std::unique_ptr<ReplacementFile>> files;
        std::vector<ReplacementFile*> set;
        for (const char* name : kNames) {
            files.push_back(std::make_unique<ReplacementFile>());
            CHECK(files.back()->create(kFolder + "\\" + name));
            files.back()->write("new", 3);
            set.push_back(files.back().get());
        }
        failFileOperation(FileOperation::Rename, fault);
        const CommitResult result = commitAll(set);
        failFileOperation(FileOperation::Rename, 0);
        CHECK(result.failure == CommitResult::Failure::Replace);
        CHECK(result.index == static_cast<std::size_t>(fault - 1));
        CHECK(names().size() == 4);
        for (int i = 0; i < 8; ++i)
            CHECK(get(kNames[i]) == (i % 2 ? "(none)" : std::string("earlier ") + kNames[i]));
    }

    // A dead run's temporary file goes at the next run; a live one's stays.
    empty();
    ReplacementFile live;
    CHECK(live.create(kFolder + "\\gaz.wsd"));
    put(".woda.wsd.wsadnik-1-2-3.tmp", "dead");
    CHECK(names().size() == 2);
    CHECK(replaceOne("woda.wsd", "next").failure == CommitResult::Failure::None);
    CHECK(names().size() == 2);  // woda.wsd and the live file
    live.discard();
    CHECK(names().size() == 1);

    ReplacementFile closing;
    CHECK(closing.create(kFolder + "\\woda.wsd"));
    failFileOperation(FileOperation::Close, 1);
    ReplacementFile* one[] = {&closing};
    CHECK(commitAll(one).failure == CommitResult::Failure::Write);
    failFileOperation(FileOperation::Close, 0);
    CHECK(get("woda.wsd") == "next");
    CHECK(names().size() == 1);

    // Held for a moment: the run waits and replaces it. Held for good: the
    // run gives up after a while, and the earlier file stays.
    {
        PROCESS_INFORMATION holder = holdElsewhere("woda.wsd", 300);
        const ULONGLONG before = GetTickCount64();
        CHECK(replaceOne("woda.wsd", "after a hold").failure == CommitResult::Failure::None);
        CHECK(GetTickCount64() - before >= 200);
        CHECK(get("woda.wsd") == "after a hold");
        CHECK(names().size() == 1);
        WaitForSingleObject(holder.hProcess, 10000);
        CloseHandle(holder.hProcess);
        CloseHandle(holder.hThread);
    }
    {
        PROCESS_INFORMATION holder = holdElsewhere("woda.wsd", 60000);
        CHECK(replaceOne("woda.wsd", "x").failure == CommitResult::Failure::Replace);
        TerminateProcess(holder.hProcess, 0);
        WaitForSingleObject(holder.hProcess, 10000);
        CloseHandle(holder.hProcess);
        CloseHandle(holder.hThread);
        CHECK(get("woda.wsd") == "after a hold");
        // The earlier file kept aside shares the held file's lock, so it may
        // stay until the next run sweeps it.
        for (const std::wstring& name : names())
            CHECK(name == L"woda.wsd" || name.ends_with(L".bak"));
        CHECK(replaceOne("gaz.wsd", "next").failure == CommitResult::Failure::None);
        CHECK(names().size() == 2);
    }

    empty();
    RemoveDirectoryW(kWideFolder.c_str());
    CHECK(print(Stream::Out, "Łódź: ") == PrintStatus::Printed);
    std::printf("%d failures\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
