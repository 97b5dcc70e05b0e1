// Where the reader's saves, value files and settings file really go. Normally that is
// the work's data directory. A work installed where the reader may not write (a
// read-only folder, a read-only medium) would lose every save; there the files go to a
// folder of the reader's own, "$XDG_DATA_HOME/narvo/WORKNAME/" ("~/.local/share" when the
// variable is not set), and are looked for there first and then in the data directory.
// The player says once on stderr where they go.
#pragma once

#include <optional>
#include <string>

namespace narvo {

class TSaveFolder {
public:
    // `DataDirectory` ends in "/"; `WorkName` names the reader's folder (the package's
    // file name without its extension). The decision is made again on the next use.
    void SetDataDirectory(std::string DataDirectory, std::string WorkName);

    // The file to read for `Path`, a file in the data directory: the reader's own copy
    // when the data directory cannot be written and that copy exists (found as the data
    // directory's files are, letter case aside), else `Path`. Other paths are answered
    // as they are.
    std::string ForReading(const std::string& Path);
    // The file to write for `Path`: in the reader's folder when the data directory
    // cannot be written, else `Path`.
    std::string ForWriting(const std::string& Path);
    // True when the data directory cannot be written and the reader's folder stands in.
    bool Redirected();
    // The reader's folder for this work, ending in "/"; empty when neither
    // $XDG_DATA_HOME nor $HOME names an absolute folder.
    std::string UserDirectory() const;

private:
    // The part of `Path` below the data directory, or nothing for other paths.
    std::optional<std::string> Relative(const std::string& Path) const;

    std::string DataDirectory_;
    std::string WorkName_;
    std::optional<bool> Redirected_; // decided on first use
};

// True when files can be made in `Dir`: it exists and a file can be created in it, or it
// does not exist and the nearest folder above it that does can have folders made in it.
// Tried for real (a file made and removed at once), so it answers for the reader and the
// medium as they are, whatever the permission bits say.
bool FolderWritable(const std::string& Dir);

} // namespace narvo
