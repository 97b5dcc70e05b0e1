/*
 * Decides where save-related files are read and written. FolderWritable tests a folder by really
 * creating and removing a file in it, walking up to the nearest existing folder when it is
 * missing. TSaveFolder caches that answer in Redirected_ until SetDataDirectory clears it. While
 * the data directory cannot be written, paths below it are mapped to the same relative path under
 * the reader's folder: ForReading falls back to the given path when no copy exists there, and
 * ForWriting always answers with a path in the reader's folder.
 */
#include "save/save_folder.h"

#include "platform/encoding.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace narvo {

namespace {

// A file made and removed at once in an existing folder.
bool CanCreateIn(const std::string& Dir) {
    std::string Probe = JoinPath(Dir, ".narvo-write-test-" + std::to_string(getpid()));
    // O_EXCL and O_NOFOLLOW make the open fail rather than reuse an existing file or follow a
    // link; the pid in the name keeps two players apart.
    int Fd = open(Probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) return false;
    close(Fd);
    unlink(Probe.c_str());
    return true;
}

// A lone "/" is kept so the root stays a path; "a/b//" becomes "a/b", which the upward walk below
// needs.
std::string WithoutTrailingSlashes(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    return Path;
}

} // namespace

bool FolderWritable(const std::string& Dir) {
    std::string Path = WithoutTrailingSlashes(Dir.empty() ? "." : Dir);
    for (;;) {
        struct stat St;
        if (stat(Path.c_str(), &St) == 0) return S_ISDIR(St.st_mode) && CanCreateIn(Path);
        // Only a folder that is missing can be made; any other failure (a file in the
        // way, no permission to look) means it cannot.
        if (errno != ENOENT) return false;
        // For "/x/y/z" where only "/x" exists, the loop tries "/x/y", then "/x", and probes there;
        // a slashless relative name ends by probing ".".
        size_t Slash = Path.rfind('/');
        if (Slash == std::string::npos) return CanCreateIn(".");
        Path = Slash == 0 ? "/" : Path.substr(0, Slash);
    }
}

void TSaveFolder::SetDataDirectory(std::string DataDirectory, std::string WorkName) {
    DataDirectory_ = std::move(DataDirectory);
    WorkName_ = std::move(WorkName);
    Redirected_.reset();
}

std::string TSaveFolder::UserDirectory() const {
    std::string Base;
    const char* Xdg = std::getenv("XDG_DATA_HOME");
    const char* Home = std::getenv("HOME");
    if (Xdg && Xdg[0] == '/')
        Base = Xdg;
    else if (Home && Home[0] == '/')
        Base = JoinPath(Home, ".local/share");
    if (Base.empty() || WorkName_.empty()) return {};
    return JoinPath(JoinPath(Base, "narvo"), WorkName_) + "/";
}

bool TSaveFolder::Redirected() {
    if (Redirected_) return *Redirected_;
    // Set before the checks, so every early return, the missing reader's folder included, is
    // cached and its message prints once.
    Redirected_ = false;
    if (DataDirectory_.empty() || FolderWritable(DataDirectory_)) return false;
    std::string User = UserDirectory();
    if (User.empty()) {
        std::fprintf(stderr,
                     "narvo: the data folder %s cannot be written, and no folder of "
                     "the reader's own is known ($HOME is not set): saves will fail\n",
                     DataDirectory_.c_str());
        return false;
    }
    std::fprintf(stderr,
                 "narvo: the data folder %s cannot be written; saves and settings go to %s\n",
                 DataDirectory_.c_str(), User.c_str());
    Redirected_ = true;
    return true;
}

std::optional<std::string> TSaveFolder::Relative(const std::string& Path) const {
    // A plain prefix match: "/data/" and "/data/save1.dat" give "save1.dat", while the directory
    // itself has no relative part.
    if (DataDirectory_.empty() || Path.size() <= DataDirectory_.size() ||
        Path.compare(0, DataDirectory_.size(), DataDirectory_) != 0)
        return std::nullopt;
    return Path.substr(DataDirectory_.size());
}

std::string TSaveFolder::ForReading(const std::string& Path) {
    std::optional<std::string> Rel = Relative(Path);
    if (!Rel || !Redirected()) return Path;
    // The reader's copy is found like the work's own files: letter case aside.
    if (std::optional<std::string> Own = ResolveWorkPath(UserDirectory(), Utf8ToSjis(*Rel)))
        return *Own;
    return Path;
}

std::string TSaveFolder::ForWriting(const std::string& Path) {
    std::optional<std::string> Rel = Relative(Path);
    if (!Rel || !Redirected()) return Path;
    std::string User = UserDirectory();
    // An existing copy that differs only in letter case is reused, so a rewrite replaces it
    // instead of adding a second file.
    if (std::optional<std::string> Own = ResolveWorkPath(User, Utf8ToSjis(*Rel))) return *Own;
    return User + *Rel;
}

} // namespace narvo
