#include "replacementfile.h"

#include "fileengine.h"
#include "filefaults.h"
#include "paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace wsadnik::platform {

namespace {

using engine::Target;

// The files a run makes beside a batch file carry this mark, so that the next
// run in the folder can remove what a killed one left: a temporary file, or
// an earlier batch file kept while the new files are put in place.
constexpr std::string_view kMark = ".wsadnik-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::string_view kBackupEnd = ".bak";

std::string leftoverName(std::string_view fileName, std::string_view end)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char middle[64];
    std::snprintf(middle, sizeof middle, "%x-%x-%llx", engine::processNumber(),
                  counter.fetch_add(1), ticks & 0xFFFFFFFFull);
    std::string name = ".";
    name.append(fileName).append(kMark).append(middle).append(end);
    return name;
}

bool isLeftover(std::string_view name, std::string_view end)
{
    return name.starts_with('.') && name.ends_with(end) && name.find(kMark) != std::string_view::npos;
}

// A live run holds its temporary file; a dead run's hold went with it.
// Earlier files kept aside exist only inside a commit, under the folder's
// lock, so one seen while holding that lock belongs to a dead run.
void sweepLeftovers(engine::Folder& folder)
{
    for (const std::string& name : folder.names()) {
        if (isLeftover(name, kTempEnd))
            folder.removeUnheld(name);
        else if (isLeftover(name, kBackupEnd))
            folder.remove(name);
    }
}

}  // namespace

// What commitAll does; a friend of ReplacementFile.
struct Commit {
    struct LockedFolder {
        std::unique_ptr<engine::Folder> folder;
        std::size_t firstFile;  // the file named when the folder fails
    };

    static CommitResult run(std::span<ReplacementFile* const> files);
    static void rollBack(std::span<ReplacementFile* const> files);
    static bool close(ReplacementFile& file);
};

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const std::string& finalPath)
{
    discard();
    m_finalPath = finalPath;
    m_targetPath = engine::resolveLinks(finalPath);
    m_folder = folderOf(m_targetPath);
    const Target target = engine::judgeTarget(m_targetPath);
    if (target == Target::Refused)
        return false;
    engine::Look look;
    const bool existed = target == Target::Replaceable;
    if (existed && !engine::lookOf(m_targetPath, look))
        return false;

    engine::Folder folder(m_folder);
    if (!folder.open() || !folder.lock())
        return false;
    sweepLeftovers(folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = joinPath(m_folder, leftoverName(fileNameOf(m_targetPath), kTempEnd));
        NativeHandle handle = kNoHandle;
        const engine::Created created = engine::createNew(temp, existed, handle);
        if (created == engine::Created::NameTaken)
            continue;
        if (created == engine::Created::No)
            return false;
        m_handle = handle;
        m_tempPath = std::move(temp);
        m_attributes = look.attributes;
        if (existed && !engine::giveLook(m_handle, look)) {
            discard();
            return false;
        }
        return true;
    }
    return false;
}

bool ReplacementFile::write(const char* data, std::size_t size)
{
    return engine::writeAll(m_handle, data, size);
}

void ReplacementFile::discard()
{
    if (m_handle != kNoHandle) {
        engine::close(m_handle);
        m_handle = kNoHandle;
    }
    if (!m_tempPath.empty()) {
        engine::remove(m_tempPath);
        m_tempPath.clear();
    }
}

bool Commit::close(ReplacementFile& file)
{
    const bool closed = engine::close(file.m_handle);
    file.m_handle = kNoHandle;
    return closed && !faultNow(FileOperation::Close);
}

CommitResult Commit::run(std::span<ReplacementFile* const> files)
{
    std::vector<LockedFolder> folders;
    const auto fail = [&](CommitResult::Failure failure, std::size_t index) {
        rollBack(files);
        for (const LockedFolder& locked : folders)
            locked.folder->flush();
        return CommitResult{failure, index};
    };

    // The slow part, outside the lock: the bytes reach the disk before any
    // name points at them, so a power cut cannot leave an empty batch file.
    // Every file starts on its way before the run waits for the first, so
    // the disk can take them together.
    for (const ReplacementFile* file : files)
        engine::startFlushing(file->m_handle);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->m_handle == kNoHandle || faultNow(FileOperation::Sync)
            || !engine::flush(files[i]->m_handle))
            return fail(CommitResult::Failure::Write, i);
    }

    // One lock per folder, whatever the spelling of its path: a folder
    // locked twice would wait on itself. Folders in one order for every run,
    // so two runs cannot wait on each other.
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto folder = std::make_unique<engine::Folder>(files[i]->m_folder);
        if (!folder->open())
            return fail(CommitResult::Failure::Replace, i);
        const bool known = std::ranges::any_of(folders, [&](const LockedFolder& locked) {
            return locked.folder->key() == folder->key();
        });
        if (!known)
            folders.push_back({std::move(folder), i});
    }
    std::ranges::sort(folders, {}, [](const LockedFolder& locked) { return locked.folder->key(); });
    for (const LockedFolder& locked : folders) {
        if (!locked.folder->lock())
            return fail(CommitResult::Failure::Replace, locked.firstFile);
    }

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!close(*files[i]))
            return fail(CommitResult::Failure::Write, i);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        engine::Look look;
        look.attributes = files[i]->m_attributes;
        if (!engine::giveLookWhenClosed(files[i]->m_tempPath, look))
            return fail(CommitResult::Failure::Replace, i);
    }
    // Every target is judged before the first rename, so that a file that
    // cannot be replaced stops the set before anything changed.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (engine::judgeTarget(files[i]->m_targetPath) == Target::Refused)
            return fail(CommitResult::Failure::Replace, i);
    }

    // Each earlier file stays until the renames are on the disk, so that any
    // failure up to then can put it back.
    for (std::size_t i = 0; i < files.size(); ++i) {
        ReplacementFile& file = *files[i];
        file.m_existed = engine::judgeTarget(file.m_targetPath) == Target::Replaceable;
        if (file.m_existed) {
            std::string backup =
                joinPath(file.m_folder, leftoverName(fileNameOf(file.m_targetPath), kBackupEnd));
            if (!engine::keepEarlier(file.m_targetPath, backup))
                return fail(CommitResult::Failure::Replace, i);
            file.m_backupPath = std::move(backup);
        }
        if (faultNow(FileOperation::Rename) || !engine::renameOver(file.m_tempPath, file.m_targetPath))
            return fail(CommitResult::Failure::Replace, i);
        file.m_tempPath.clear();
        file.m_replaced = true;
    }
    // Not saved until the folder says so: a rename the disk never got would
    // bring the earlier file back after a power cut.
    for (const LockedFolder& locked : folders) {
        if (faultNow(FileOperation::SyncFolder) || !locked.folder->flush())
            return fail(CommitResult::Failure::Write, locked.firstFile);
    }
    for (ReplacementFile* file : files) {
        if (!file->m_backupPath.empty())
            engine::remove(file->m_backupPath);
        file->m_backupPath.clear();
        file->m_replaced = false;
    }
    return CommitResult{CommitResult::Failure::None, files.size()};
}

// Puts back the earlier file of every target already replaced (a target that
// did not exist goes again), and removes what the commit made. Last first, in
// case two links named one target.
void Commit::rollBack(std::span<ReplacementFile* const> files)
{
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        ReplacementFile* file = *it;
        bool keepBackup = false;
        if (file->m_replaced) {
            if (!file->m_existed)
                engine::remove(file->m_targetPath);
            else if (!file->m_backupPath.empty() && !faultNow(FileOperation::Rename)
                     && engine::renameOver(file->m_backupPath, file->m_targetPath))
                file->m_backupPath.clear();
            else
                keepBackup = true;  // the one copy of the earlier file left
            file->m_replaced = false;
        }
        if (!file->m_backupPath.empty() && !keepBackup)
            engine::remove(file->m_backupPath);
        file->m_backupPath.clear();
        file->discard();
    }
}

CommitResult commitAll(std::span<ReplacementFile* const> files) { return Commit::run(files); }

}  // namespace wsadnik::platform
