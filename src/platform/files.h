// File services of the player. Paths given to these functions are UTF-8 paths of this
// machine; names that come from a work (Shift-JIS, "\" or "/", any letter case) go
// through `ResolveWorkPath` or `WorkNameToRelativePath` first.
#pragma once

#include "platform/platform_types.h"
#include "system/limits.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narvo {

bool FileExists(const std::string& Path);
bool DirectoryExists(const std::string& Path);
// Creates one folder level; succeeds when it exists afterwards.
TResult CreateDir(const std::string& Path);
// Creates the folder and all missing parents; succeeds when it exists afterwards.
TResult ForceDirectories(const std::string& Path);

// Names (not paths) of the plain files in `Dir` whose names match `Pattern` ("*" and
// "?" wildcards, ASCII letter case ignored), sorted byte-wise.
std::vector<std::string> FindFiles(const std::string& Dir, std::string_view Pattern);

// The whole of a regular file (never a device, pipe or folder) of at most `MaxBytes`;
// anything larger is refused before it is read.
TResultOr<std::string> ReadWholeFile(const std::string& Path, size_t MaxBytes = MaxWholeFileBytes);

// The running program's own file (UTF-8 path); the runtime library, the demo and the
// image plug-ins are looked for beside it. `Fallback` when the system cannot say.
std::string ExecutablePath(const std::string& Fallback = "narvo");

// Folder part of a path, with a trailing "/" ("" for a bare name), and the name part.
std::string ExtractFileDir(const std::string& Path);
std::string ExtractFileName(const std::string& Path);
// The path with the extension of its file name (from its last ".") replaced by
// `Extension`, which may be empty; a name without an extension just gets `Extension`.
std::string ChangeFileExt(const std::string& Path, const std::string& Extension);
// `Dir` joined with `Name`, adding "/" when `Dir` does not end in one.
std::string JoinPath(const std::string& Dir, const std::string& Name);

// True when a work's file name stays inside the folder it is meant for: not empty,
// not absolute ("/" or "\" first), no drive letter ("C:"), no ".." component.
bool IsSafeRelativeName(std::string_view SjisName);

// A work's file name as a relative UTF-8 path with "/" separators (no lookup).
std::string WorkNameToRelativePath(std::string_view SjisName);

// Finds a work's file below `BaseDir`: each component of the name is matched exactly
// first, then without regard to ASCII letter case. Answers the full path of the
// existing file, or nothing. Unsafe names are never resolved.
std::optional<std::string> ResolveWorkPath(const std::string& BaseDir, std::string_view SjisName);

// A folder opened once, below which files are created by relative names. Every
// component of such a name is opened without following symbolic links, so a link
// planted inside the folder (by a package, or by anyone who can write there) can never
// send a write elsewhere. The folder's own path is the caller's choice and may itself
// run through links.
class TFolder {
public:
    TFolder() = default;
    ~TFolder();
    TFolder(TFolder&& Other) noexcept;
    TFolder& operator=(TFolder&& Other) noexcept;
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    static TResultOr<TFolder> Open(const std::string& Path);

    bool IsOpen() const { return Fd_ >= 0; }
    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }

    enum class TMakeFolders { No, Yes };
    // The sub-folder at `Relative` ("a/b", "/" separators), each level opened without
    // following links; missing levels are created when asked. An empty name or "." is
    // the folder itself; ".." and absolute names are refused.
    TResultOr<TFolder> OpenSub(std::string_view Relative,
                               TMakeFolders Make = TMakeFolders::No) const;

private:
    TFolder(int Fd, std::string Path) : Fd_(Fd), Path_(std::move(Path)) {}
    int Fd_ = -1;
    std::string Path_;
};

// A file that replaces its target only when committed: the bytes go to a temporary file
// in the same folder (with a short name of its own, so that any target name fits),
// which `Commit` flushes to disk and renames over the target. Until then, and whenever
// writing fails or the object is destroyed uncommitted, the old file stays as it was.
class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // `Path`'s folder is opened as given; the file is made in it.
    TResult Open(const std::string& Path);
    // `Relative` ("/" separators) below `Folder`, no link followed on the way; missing
    // folders on the way are created when asked.
    TResult OpenAt(const TFolder& Folder, std::string_view Relative,
                   TFolder::TMakeFolders Make = TFolder::TMakeFolders::No);
    FILE* Stream() const { return Stream_; }
    TResult Write(std::string_view Bytes);
    TResult Commit();
    void Abort();

private:
    TResult Start(TFolder Folder, std::string Name, std::string Shown);

    TFolder Folder_;
    std::string Name_;
    std::string TempName_;
    std::string Shown_; // the target's path, for messages
    FILE* Stream_ = nullptr;
    bool Failed_ = false;
};

// Writes the whole of `Bytes` to `Path` through a `TAtomicFile`.
TResult AtomicWriteFile(const std::string& Path, std::string_view Bytes);

} // namespace narvo
