#pragma once

#include <functional>

// Test seams of the file layer: a failing disk on demand, and a hook inside
// a commit. Nothing in the program sets them.
namespace wsadnik::platform {

// Sync: a batch file's flush; SyncFolder: the folder's flush after the
// renames; Close: a batch file's close; Rename: a rename over a batch file.
enum class FileOperation { Sync, SyncFolder, Close, Rename };

// The nth operation of this kind from now on fails, as a failing disk would;
// once. 0 turns it off.
void failFileOperation(FileOperation operation, int nth);

// hook runs just before the nth rename from now on, inside the commit; once.
// Lets a test hold one run midway while another goes.
void beforeRename(int nth, std::function<void()> hook);

// Asked by the file layer before each operation: whether it is to fail now.
bool faultNow(FileOperation operation);

}  // namespace wsadnik::platform
