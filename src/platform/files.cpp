/*
 * Turns Shift-JIS names from a work into paths of this machine and finds them on disk, reads whole
 * files under a size limit, creates folders, and replaces files atomically. Work names are split
 * by SplitWorkName, then checked by IsSafeRelativeName and looked up component by component with
 * FindEntry inside ResolveWorkPath. TFolder holds an open directory descriptor that OpenSub walks
 * one component at a time with openat. TAtomicFile builds on TFolder: Open or OpenAt reaches the
 * target's folder, and Start creates a temporary file there. Write appends to that file, Commit
 * syncs it and renames it over the target, and Abort or the destructor removes it.
 */
#include "platform/files.h"

#include "platform/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace narvo {

namespace {

// Only A to Z are lowered; bytes of 0x80 and above, such as the parts of multi-byte UTF-8
// characters, are compared unchanged.
char AsciiLower(char C) {
    return (C >= 'A' && C <= 'Z') ? char(C + 32) : C;
}

bool SameNameIgnoringAsciiCase(std::string_view A, std::string_view B) {
    // The lengths are compared first, so std::equal never reads past the end of B.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return AsciiLower(X) == AsciiLower(Y);
           });
}

// "*" and "?" wildcards, ASCII case ignored; iterative with one backtrack point.
bool WildcardMatch(std::string_view Pattern, std::string_view Name) {
    // StarP is the pattern position of the last "*" seen, and StarN is the name position where
    // that star currently stops. On a mismatch the star swallows one more name byte and matching
    // resumes after it. Example: "*.txt" against "a.txt": the star is taken at N 0, "." fails
    // against "a", StarN becomes 1, and ".txt" then matches the rest. "?" consumes one byte, so a
    // multi-byte character needs as many "?".
    size_t P = 0, N = 0, StarP = std::string_view::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() &&
            (Pattern[P] == '?' || AsciiLower(Pattern[P]) == AsciiLower(Name[N]))) {
            ++P;
            ++N;
        } else if (P < Pattern.size() && Pattern[P] == '*') {
            StarP = P++;
            StarN = N;
        } else if (StarP != std::string_view::npos) {
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == '*') ++P;
    // Trailing stars match an empty rest, so "abc*" matches "abc"; an empty pattern matches only
    // an empty name.
    return P == Pattern.size();
}

// Splits on both "/" and "\" and drops empty components, so "\Data\\a.txt" and "Data/a.txt" both
// give {"Data", "a.txt"}; "." and ".." are kept for the callers to judge.
std::vector<std::string> SplitWorkName(std::string_view Utf8Name) {
    std::vector<std::string> Parts;
    std::string Current;
    for (char C : Utf8Name) {
        if (C == '/' || C == '\\') {
            if (!Current.empty()) Parts.push_back(std::move(Current));
            Current.clear();
        } else {
            Current.push_back(C);
        }
    }
    if (!Current.empty()) Parts.push_back(std::move(Current));
    return Parts;
}

// The entry of `Dir` named `Name`: exact match first, then ASCII case ignored (the
// first such name in byte order, so the answer does not depend on directory order).
std::optional<std::string> FindEntry(const std::string& Dir, const std::string& Name) {
    // lstat also succeeds for a symbolic link, so a link with the exact name is returned as found
    // without being followed here.
    std::string Exact = JoinPath(Dir, Name);
    struct stat St;
    if (lstat(Exact.c_str(), &St) == 0) return Exact;
    // An empty Dir means the current folder, in line with JoinPath, which then returns the bare
    // name.
    DIR* Handle = opendir(Dir.empty() ? "." : Dir.c_str());
    if (!Handle) return std::nullopt;
    std::optional<std::string> Best;
    while (dirent* Entry = readdir(Handle)) {
        std::string_view Candidate(Entry->d_name);
        // Among several case variants, such as "DATA" and "data", the byte-wise smallest wins:
        // here "DATA", because upper-case letters sort first.
        if (SameNameIgnoringAsciiCase(Candidate, Name) && (!Best || Candidate < *Best))
            Best = std::string(Candidate);
    }
    closedir(Handle);
    // A folder that cannot be listed gives nothing, the same as a missing entry.
    if (!Best) return std::nullopt;
    return JoinPath(Dir, *Best);
}

} // namespace

bool FileExists(const std::string& Path) {
    struct stat St;
    // stat follows links, so a link to a regular file counts as a file; a dangling link counts as
    // neither a file nor a folder.
    return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat St;
    return stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// EEXIST is success only when the existing entry is a folder; a plain file of that name makes the
// call fail. Mode 0777 is reduced by the process umask.
TResult CreateDir(const std::string& Path) {
    if (mkdir(Path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(Path)))
        return TResult::Success();
    return TResult::Failure(TErrorCode::WriteFailed,
                            "cannot create the folder " + Path + ": " + std::strerror(errno));
}

TResult ForceDirectories(const std::string& Path) {
    if (Path.empty()) return TResult::Failure(TErrorCode::Refused, "no folder named");
    if (DirectoryExists(Path)) return TResult::Success();
    std::string Trimmed = Path;
    while (Trimmed.size() > 1 && Trimmed.back() == '/') Trimmed.pop_back();
    // Trailing slashes are dropped first so that "a/b/" is split at the right slash; a lone "/" is
    // kept.
    size_t Slash = Trimmed.rfind('/');
    // Parents are made before the child by recursion: "x/y/z" makes "x", then "x/y", then "x/y/z".
    // Slash 0 means the parent is the root, which is not created.
    if (Slash != std::string::npos && Slash > 0)
        if (TResult Parent = ForceDirectories(Trimmed.substr(0, Slash)); !Parent) return Parent;
    return CreateDir(Trimmed);
}

std::vector<std::string> FindFiles(const std::string& Dir, std::string_view Pattern) {
    std::vector<std::string> Names;
    // A folder that cannot be opened yields an empty list rather than an error.
    DIR* Handle = opendir(Dir.empty() ? "." : Dir.c_str());
    if (!Handle) return Names;
    while (dirent* Entry = readdir(Handle)) {
        std::string Name = Entry->d_name;
        // "." and ".." are skipped before matching, since "*" would match them.
        if (Name == "." || Name == ".." || !WildcardMatch(Pattern, Name)) continue;
        // Only regular files are kept; folders, devices and dangling links are left out even when
        // their names match.
        if (FileExists(JoinPath(Dir, Name))) Names.push_back(std::move(Name));
    }
    closedir(Handle);
    // Sorting makes the order independent of the order in which readdir returns entries.
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string ExecutablePath(const std::string& Fallback) {
    char Buffer[4096];
    // readlink adds no terminating zero, so the returned length builds the string; an error or an
    // empty answer gives Fallback.
    ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
    return Length > 0 ? std::string(Buffer, size_t(Length)) : Fallback;
}

TResultOr<std::string> ReadWholeFile(const std::string& Path, size_t MaxBytes) {
    // Not blocking on open: a pipe with no writer would otherwise hang here before it
    // could be refused.
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only a missing file is NotFound; permission errors and all other open failures report
    // Unreadable.
    if (Fd < 0)
        return TResult::Failure(errno == ENOENT ? TErrorCode::NotFound : TErrorCode::Unreadable,
                                "cannot open " + Path + ": " + std::strerror(errno));
    struct stat St;
    // The type is checked on the open descriptor rather than the name, so what is read is exactly
    // what was checked.
    if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return TResult::Failure(TErrorCode::Refused, Path + " is not a regular file");
    }
    // With MaxBytes 10, an 11-byte file is refused here without being read, while a 10-byte file
    // passes.
    if (uint64_t(St.st_size) > MaxBytes) {
        ::close(Fd);
        return TResult::Failure(TErrorCode::TooLarge,
                                Path + " is larger than " + std::to_string(MaxBytes) + " bytes");
    }
    std::string Bytes;
    // The stat size only sizes the reservation; the loop reads until read returns 0, whatever the
    // size was.
    Bytes.reserve(size_t(St.st_size));
    char Buffer[65536];
    bool Failed = false;
    for (;;) {
        ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        // A read interrupted by a signal is retried.
        if (Got < 0 && errno == EINTR) continue;
        if (Got <= 0) {
            // Got 0 is end of file and leaves Failed false; a negative result other than EINTR is
            // a read error.
            Failed = Got < 0;
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (Bytes.size() + size_t(Got) > MaxBytes) {
            ::close(Fd);
            return TResult::Failure(TErrorCode::TooLarge, Path + " is larger than " +
                                                              std::to_string(MaxBytes) + " bytes");
        }
        Bytes.append(Buffer, size_t(Got));
    }
    ::close(Fd);
    if (Failed) return TResult::Failure(TErrorCode::Unreadable, "cannot read " + Path);
    return Bytes;
}

std::string ExtractFileDir(const std::string& Path) {
    size_t Slash = Path.rfind('/');
    // The "/" stays with the folder part: "a/b.txt" gives "a/".
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string ExtractFileName(const std::string& Path) {
    size_t Slash = Path.rfind('/');
    // "a/b.txt" gives "b.txt", and "a/" gives an empty name.
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string ChangeFileExt(const std::string& Path, const std::string& Extension) {
    size_t Slash = Path.rfind('/');
    size_t Dot = Path.rfind('.');
    // A dot before the last slash belongs to a folder and is ignored, so "v1.2/readme" with ".txt"
    // gives "v1.2/readme.txt". "a.tar.gz" with "" gives "a.tar", and "dir/.cfg" loses its whole
    // name after the slash.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return Path + Extension;
    return Path.substr(0, Dot) + Extension;
}

std::string JoinPath(const std::string& Dir, const std::string& Name) {
    // With an empty Dir, Name stays relative to the current folder.
    if (Dir.empty()) return Name;
    if (Dir.back() == '/') return Dir + Name;
    return Dir + "/" + Name;
}

bool IsSafeRelativeName(std::string_view SjisName) {
    // Decode first: a Shift-JIS trail byte may be 0x5C, which is not a separator.
    std::string Name = SjisToUtf8(SjisName);
    // The checks run on the decoded UTF-8, where "\" can only be a real backslash.
    if (Name.empty() || Name[0] == '/' || Name[0] == '\\') return false;
    // A name whose second byte is ":" is refused, so "C:x" never names a drive.
    if (Name.size() >= 2 && Name[1] == ':') return false;
    std::vector<std::string> Parts = SplitWorkName(Name);
    // A name made only of separators has no components and is refused.
    if (Parts.empty()) return false;
    for (const std::string& Part : Parts)
        if (Part == "..") return false;
    return true;
}

std::string WorkNameToRelativePath(std::string_view SjisName) {
    std::vector<std::string> Parts = SplitWorkName(SjisToUtf8(SjisName));
    std::string Path;
    for (const std::string& Part : Parts) {
        // "." components are dropped and the rest are joined with "/": "Save\.\data.dat" gives
        // "Save/data.dat". No file is looked up.
        if (Part == ".") continue;
        if (!Path.empty()) Path.push_back('/');
        Path += Part;
    }
    return Path;
}

std::optional<std::string> ResolveWorkPath(const std::string& BaseDir, std::string_view SjisName) {
    // Safety is judged before any lookup, so a name with ".." touches no folder.
    if (!IsSafeRelativeName(SjisName)) return std::nullopt;
    std::string Current = BaseDir;
    std::vector<std::string> Parts = SplitWorkName(SjisToUtf8(SjisName));
    for (const std::string& Part : Parts) {
        if (Part == ".") continue;
        // Each component is looked up in the folder found so far, so the case of every level is
        // resolved separately: "DATA\a.txt" can resolve to "data/A.TXT".
        std::optional<std::string> Next = FindEntry(Current, Part);
        if (!Next) return std::nullopt;
        Current = std::move(*Next);
    }
    // The last component must be a regular file; a folder or a dangling link of that name gives
    // nothing.
    if (!FileExists(Current)) return std::nullopt;
    return Current;
}

// --- TFolder ------------------------------------------------------------------------------

TFolder::~TFolder() {
    // Move operations leave -1 in the source, so a moved-from TFolder closes nothing.
    if (Fd_ >= 0) ::close(Fd_);
}

TFolder::TFolder(TFolder&& Other) noexcept : Fd_(Other.Fd_), Path_(std::move(Other.Path_)) {
    Other.Fd_ = -1;
}

TFolder& TFolder::operator=(TFolder&& Other) noexcept {
    // Self-assignment is skipped because closing Fd_ first would close the very descriptor being
    // moved in.
    if (this != &Other) {
        if (Fd_ >= 0) ::close(Fd_);
        Fd_ = Other.Fd_;
        Path_ = std::move(Other.Path_);
        Other.Fd_ = -1;
    }
    return *this;
}

TResultOr<TFolder> TFolder::Open(const std::string& Path) {
    // An empty path opens the current folder; O_DIRECTORY makes a path that is not a folder fail
    // here.
    int Fd = ::open(Path.empty() ? "." : Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return TResult::Failure(errno == ENOENT ? TErrorCode::NotFound : TErrorCode::Unreadable,
                                "cannot open the folder " + Path + ": " + std::strerror(errno));
    return TFolder(Fd, Path);
}

TResultOr<TFolder> TFolder::OpenSub(std::string_view Relative, TMakeFolders Make) const {
    if (Fd_ < 0) return TResult::Failure(TErrorCode::Failed, "no folder is open");
    if (!Relative.empty() && Relative[0] == '/')
        return TResult::Failure(TErrorCode::Refused,
                                "'" + std::string(Relative) + "' is not a relative name");
    // The walk starts from a duplicate, so closing intermediate descriptors never closes this
    // folder's own. dup does not copy the close-on-exec flag, hence the fcntl.
    int Current = ::dup(Fd_);
    if (Current < 0) return TResult::Failure(TErrorCode::Failed, std::strerror(errno));
    fcntl(Current, F_SETFD, FD_CLOEXEC);
    std::string Path = Path_;
    size_t Pos = 0;
    // Components are split on "/" only, and empty ones and "." are skipped, so "a//./b/" walks "a"
    // then "b". Path grows alongside for messages: "save" with "a/b" gives "save/a/b".
    while (Pos < Relative.size()) {
        size_t Slash = Relative.find('/', Pos);
        if (Slash == std::string_view::npos) Slash = Relative.size();
        std::string Part(Relative.substr(Pos, Slash - Pos));
        Pos = Slash + 1;
        if (Part.empty() || Part == ".") continue;
        Path = JoinPath(Path, Part);
        // ".." is refused as soon as it is met, so nothing after it is opened.
        if (Part == "..") {
            ::close(Current);
            return TResult::Failure(TErrorCode::Refused, Path + " leaves its folder");
        }
        const int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int Next = ::openat(Current, Part.c_str(), Flags);
        // EEXIST from mkdirat is accepted because the level may have appeared between the failed
        // open and mkdirat; the second openat then decides.
        if (Next < 0 && errno == ENOENT && Make == TMakeFolders::Yes &&
            (::mkdirat(Current, Part.c_str(), 0777) == 0 || errno == EEXIST))
            Next = ::openat(Current, Part.c_str(), Flags);
        // errno is saved at once because fstatat and close below may change it.
        if (Next < 0) {
            int Err = errno;
            // A link answers ELOOP or ENOTDIR, depending on the flag that catches it first.
            struct stat St;
            bool Link = fstatat(Current, Part.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(St.st_mode);
            ::close(Current);
            if (Link)
                return TResult::Failure(TErrorCode::Refused,
                                        Path + " is a symbolic link, which is not followed");
            // Every failure other than a missing level is reported as WriteFailed.
            return TResult::Failure(Err == ENOENT ? TErrorCode::NotFound : TErrorCode::WriteFailed,
                                    "cannot open the folder " + Path + ": " + std::strerror(Err));
        }
        ::close(Current);
        // Each step closes the previous level's descriptor, so one walking descriptor is held at a
        // time, and the last one becomes the new TFolder's.
        Current = Next;
    }
    return TFolder(Current, Path);
}

// --- TAtomicFile ------------------------------------------------------------------------

TAtomicFile::~TAtomicFile() {
    // Abort removes an uncommitted temporary file, so destroying the object leaves the target as
    // it was.
    Abort();
}

TResult TAtomicFile::Open(const std::string& Path) {
    // Calling Open again first drops any earlier, uncommitted temporary file.
    Abort();
    std::string Name = ExtractFileName(Path);
    // A path ending in "/" has an empty name and is refused before any folder is opened.
    if (Name.empty() || Name == "." || Name == "..")
        return TResult::Failure(TErrorCode::Refused, Path + " names no file");
    // ExtractFileDir gives "" for a bare name, which TFolder::Open takes as the current folder.
    TResultOr<TFolder> Folder = TFolder::Open(ExtractFileDir(Path));
    if (!Folder) return Folder.Error();
    return Start(std::move(Folder).TakeValue(), std::move(Name), Path);
}

TResult TAtomicFile::OpenAt(const TFolder& Folder, std::string_view Relative,
                            TFolder::TMakeFolders Make) {
    Abort();
    // Everything before the last "/" is the folder part and is opened through OpenSub. For a bare
    // name that part is empty, and OpenSub yields a duplicate of Folder itself.
    size_t Slash = Relative.rfind('/');
    std::string_view Dir =
        Slash == std::string_view::npos ? std::string_view() : Relative.substr(0, Slash);
    std::string Name(Slash == std::string_view::npos ? Relative : Relative.substr(Slash + 1));
    // Shown is used only in messages.
    std::string Shown = JoinPath(Folder.Path(), std::string(Relative));
    if (Name.empty() || Name == "." || Name == "..")
        return TResult::Failure(TErrorCode::Refused, Shown + " names no file");
    TResultOr<TFolder> Parent = Folder.OpenSub(Dir, Make);
    if (!Parent) return Parent.Error();
    return Start(std::move(Parent).TakeValue(), std::move(Name), std::move(Shown));
}

TResult TAtomicFile::Start(TFolder Folder, std::string Name, std::string Shown) {
    Folder_ = std::move(Folder);
    Name_ = std::move(Name);
    Shown_ = std::move(Shown);
    // The temporary name is short and of our own making, so that a target name of the
    // longest length the file system allows still gets one.
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // random_device supplies the name letters; with 36 letters in 10 places a collision only costs
    // another attempt under a new name.
    std::random_device Device;
    int Fd = -1;
    // Up to 100 names are tried, and any error other than EEXIST stops at once. With O_EXCL and
    // O_NOFOLLOW, an existing entry, link or not, is never opened.
    for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
        TempName_ = ".narvo-";
        for (int I = 0; I < 10; ++I) TempName_.push_back(Letters[Device() % (sizeof Letters - 1)]);
        // Mode 0644 is reduced by the process umask.
        Fd = ::openat(Folder_.Fd(), TempName_.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (Fd < 0 && errno != EEXIST) break;
    }
    if (Fd < 0) {
        // errno is copied before clear() and the message building can change it.
        int Err = errno;
        TempName_.clear();
        return TResult::Failure(TErrorCode::WriteFailed, "cannot create a temporary file beside " +
                                                             Shown_ + ": " + std::strerror(Err));
    }
    // On success the FILE owns Fd, so from here only fclose closes it.
    Stream_ = fdopen(Fd, "wb");
    // If fdopen fails, the descriptor is closed and the empty temporary file is removed by hand.
    if (!Stream_) {
        ::close(Fd);
        ::unlinkat(Folder_.Fd(), TempName_.c_str(), 0);
        TempName_.clear();
        return TResult::Failure(TErrorCode::WriteFailed, "cannot open " + Shown_);
    }
    // Clears a failure left on this object by an earlier file.
    Failed_ = false;
    return TResult::Success();
}

TResult TAtomicFile::Write(std::string_view Bytes) {
    if (!Stream_) return TResult::Failure(TErrorCode::WriteFailed, "no file is open");
    // Failed_ is sticky: after one short write no later bytes are written and every later Write
    // fails. Commit then refuses, so a file with a gap is never committed.
    if (!Failed_ && std::fwrite(Bytes.data(), 1, Bytes.size(), Stream_) != Bytes.size())
        Failed_ = true;
    if (Failed_) return TResult::Failure(TErrorCode::WriteFailed, "cannot write " + Shown_);
    return TResult::Success();
}

TResult TAtomicFile::Commit() {
    if (!Stream_) return TResult::Failure(TErrorCode::WriteFailed, "no file is open");
    // Bytes go from the stdio buffer to disk before the rename, so the target is replaced only by
    // a file whose bytes are stored. errno is taken before fclose can change it.
    bool Ok = !Failed_ && std::ferror(Stream_) == 0 && std::fflush(Stream_) == 0 &&
              fsync(fileno(Stream_)) == 0;
    int Err = errno;
    // fclose is evaluated first in this expression, so the stream is always closed, even when Ok
    // is already false. Stream_ is nulled so that Abort does not close it again.
    Ok = (std::fclose(Stream_) == 0) && Ok;
    Stream_ = nullptr;
    // renameat replaces whatever has the target's name, a link included, and never
    // writes through it.
    if (!Ok || ::renameat(Folder_.Fd(), TempName_.c_str(), Folder_.Fd(), Name_.c_str()) != 0) {
        // When the rename was the failing step its errno is reported; otherwise the earlier errno
        // is used, and EIO when that is zero.
        if (Ok) Err = errno;
        ::unlinkat(Folder_.Fd(), TempName_.c_str(), 0);
        TempName_.clear();
        return TResult::Failure(TErrorCode::WriteFailed,
                                "cannot write " + Shown_ + ": " + std::strerror(Err ? Err : EIO));
    }
    // Cleared so that Abort no longer touches the temporary name, which now holds no file.
    TempName_.clear();
    // Make the rename itself durable.
    fsync(Folder_.Fd());
    return TResult::Success();
}

void TAtomicFile::Abort() {
    // Can be called any number of times, since each step does nothing once its state is cleared.
    if (Stream_) {
        std::fclose(Stream_);
        Stream_ = nullptr;
    }
    if (!TempName_.empty()) {
        ::unlinkat(Folder_.Fd(), TempName_.c_str(), 0);
        TempName_.clear();
    }
}

// If Open or Write fails, File's destructor aborts, so the temporary file is removed and Path
// keeps its old contents.
TResult AtomicWriteFile(const std::string& Path, std::string_view Bytes) {
    TAtomicFile File;
    if (TResult Opened = File.Open(Path); !Opened) return Opened;
    if (TResult Written = File.Write(Bytes); !Written) return Written;
    return File.Commit();
}

} // namespace narvo
