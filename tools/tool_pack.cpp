// narvo-tool pack: lists, extracts, creates and appends to containers (packages, the
// runtime library, save files) with the player's own container code.
#include "tool_commands.h"

#include "data/pkg.h"
#include "platform/encoding.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace narvo::tool {

namespace {

// Goes to stderr after a usage error and to stdout for help.
const char* const Usage =
    "usage: narvo-tool pack list FILE\n"
    "       narvo-tool pack extract FILE NAME [OUT]\n"
    "       narvo-tool pack extract-all FILE DIR\n"
    "       narvo-tool pack create [--magic NV5PKG|NV5LIB|NV5SAVE] [--stub EXE] OUT\n"
    "                              [entry flags] FILE[=NAME] ...\n"
    "       narvo-tool pack append FILE [entry flags] FILE[=NAME] ...\n"
    "entry flags apply to the files after them:\n"
    "  --compress | --store          zlib-compress the data or store it as is\n"
    "  --mask | --no-mask            XOR the stored data with the container's mask\n"
    "                                (not with append: the container's mask is not read)\n"
    "  --extract | --no-extract-flag mark for unpacking into the data directory\n"
    "  --no-extract | --allow-extract  never unpack the entry / clear that mark\n"
    "  --attribute1 | --no-attribute1\n"
    "NAME (UTF-8) defaults to the file's base name; it is stored as Shift-JIS.\n";

// Exit status 2 marks a usage error, apart from 1, which the actions return when the container or
// a file fails.
int UsageError(const char* Why) {
    if (Why) std::fprintf(stderr, "narvo-tool pack: %s\n", Why);
    std::fputs(Usage, stderr);
    return 2;
}

// pkg_open leaves its reason in Reader.Error, which is printed with the path.
bool OpenOrComplain(const std::string& Path, PkgReader& Reader) {
    if (pkg_open(Path, Reader)) return true;
    std::fprintf(stderr, "narvo-tool pack: cannot open %s as a container: %s\n", Path.c_str(),
                 Reader.Error);
    return false;
}

// One letter per set flag, always in the order C 1 X N M. A compressed, masked entry shows "CM",
// and an entry with no flag shows "-", so the column is never empty.
std::string Attributes(const PkgEntry& E) {
    std::string A;
    if (E.Compressed) A += 'C';
    if (E.Attribute1) A += '1';
    if (E.Extract) A += 'X';
    if (E.NoExtract) A += 'N';
    if (E.Masked) A += 'M';
    return A.empty() ? "-" : A;
}

// Prints one line per entry: index, name converted from Shift-JIS and escaped, attributes, stored
// size, full size, e.g. "0 a.txt C 120 400". The fflush result turns a failed write to stdout into
// status 1.
int List(const TArgs& Args) {
    if (Args.size() != 2) return UsageError("list takes one FILE");
    PkgReader Reader;
    if (!OpenOrComplain(Args[1], Reader)) return 1;
    for (int I = 0; I < Reader.Count; ++I) {
        const PkgEntry& E = *pkg_entry(Reader, I);
        std::printf("%d %s %s %u %u\n", I, Printable(SjisToUtf8(E.Name)).c_str(),
                    Attributes(E).c_str(), E.StoredSize, E.FullSize);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Extract(const TArgs& Args) {
    if (Args.size() != 3 && Args.size() != 4) return UsageError("extract takes FILE NAME [OUT]");
    PkgReader Reader;
    if (!OpenOrComplain(Args[1], Reader)) return 1;
    // Entries hold Shift-JIS names, so the UTF-8 argument is converted before the lookup; a
    // negative index means no entry has that name.
    int Index = pkg_find(Reader, Utf8ToSjis(Args[2]));
    if (Index < 0) {
        std::fprintf(stderr, "narvo-tool pack: no entry '%s' in %s\n", Printable(Args[2]).c_str(),
                     Args[1].c_str());
        return 1;
    }
    // Streamed in fixed-size pieces, to a file that replaces OUT only when complete.
    bool Ok;
    if (Args.size() == 4) {
        TAtomicFile Out;
        if (TResult Opened = Out.Open(Args[3]); !Opened) {
            std::fprintf(stderr, "narvo-tool pack: %s\n", Opened.Message().c_str());
            return 1;
        }
        // The && skips Commit when the entry cannot be extracted.
        Ok = pkg_extract_index(Out.Stream(), Index, Reader) && Out.Commit();
    } else {
        // Buffered output can fail only at the flush, so its result counts as part of the write.
        Ok = pkg_extract_index(stdout, Index, Reader) && std::fflush(stdout) == 0;
    }
    if (!Ok) {
        std::fprintf(stderr, "narvo-tool pack: entry '%s' is damaged or could not be written\n",
                     Printable(Args[2]).c_str());
        return 1;
    }
    return 0;
}

// Writes one entry below the target folder; false, with the reason printed, when it is
// refused or fails. `Written` maps each file name made so far to its entry's name.
bool ExtractOne(PkgReader& Reader, int Index, const TFolder& Folder,
                std::unordered_map<std::string, std::string>& Written) {
    const PkgEntry& E = *pkg_entry(Reader, Index);
    std::string Shown = Printable(SjisToUtf8(E.Name));
    // Both a name that IsSafeRelativeName rejects and one that converts to an empty path are
    // refused, so no entry is written outside Folder.
    std::string Relative = WorkNameToRelativePath(E.Name);
    if (!IsSafeRelativeName(E.Name) || Relative.empty()) {
        std::fprintf(stderr, "narvo-tool pack: refusing entry '%s': it would leave %s\n",
                     Shown.c_str(), Folder.Path().c_str());
        return false;
    }
    // Names that differ in the container but not once converted (damaged Shift-JIS) are
    // reported; a later entry of the very same name replaces the earlier, as readers see
    // only the last.
    auto [Earlier, New] = Written.try_emplace(Relative, E.Name);
    if (!New && Earlier->second != E.Name) {
        std::fprintf(stderr,
                     "narvo-tool pack: refusing entry %d '%s': its file name is that of an "
                     "earlier entry with another name\n",
                     Index, Shown.c_str());
        return false;
    }
    TAtomicFile Out;
    // TMakeFolders::Yes creates the folders named in Relative below Folder.
    if (TResult Opened = Out.OpenAt(Folder, Relative, TFolder::TMakeFolders::Yes); !Opened) {
        std::fprintf(stderr, "narvo-tool pack: %s\n", Opened.Message().c_str());
        return false;
    }
    // Returning here skips Commit.
    if (!pkg_extract_index(Out.Stream(), Index, Reader)) {
        std::fprintf(stderr, "narvo-tool pack: entry '%s' is damaged\n", Shown.c_str());
        return false;
    }
    if (TResult Committed = Out.Commit(); !Committed) {
        std::fprintf(stderr, "narvo-tool pack: %s\n", Committed.Message().c_str());
        return false;
    }
    return true;
}

// Every entry is tried even after one fails, so one bad entry does not stop the rest; the status
// is 1 if any entry failed.
int ExtractAll(const TArgs& Args) {
    if (Args.size() != 3) return UsageError("extract-all takes FILE DIR");
    PkgReader Reader;
    if (!OpenOrComplain(Args[1], Reader)) return 1;
    const std::string& Dir = Args[2];
    // DIR itself may be reached through links (the user named it); nothing below it is.
    TResult Made = ForceDirectories(Dir);
    // When ForceDirectories fails, its result becomes the error of Folder, so the single check
    // below reports both kinds of failure.
    TResultOr<TFolder> Folder = Made ? TFolder::Open(Dir) : TResultOr<TFolder>(Made);
    if (!Folder) {
        std::fprintf(stderr, "narvo-tool pack: %s\n", Folder.Error().Message().c_str());
        return 1;
    }
    std::unordered_map<std::string, std::string> Written;
    int Status = 0;
    for (int I = 0; I < Reader.Count; ++I)
        if (!ExtractOne(Reader, I, *Folder, Written)) Status = 1;
    return Status;
}

// One command-line entry flag: its text, the PkgWriter field it sets (a pointer to member) and the
// value written there.
struct TEntryFlag {
    const char* Name;
    uint8_t PkgWriter::*Attribute;
    uint8_t Value;
};

// The flags come in on/off pairs per field. --no-extract sets NoExtract rather than clearing
// Extract, which --no-extract-flag does.
const TEntryFlag EntryFlags[] = {
    {"--compress", &PkgWriter::Compressed, 1},   {"--store", &PkgWriter::Compressed, 0},
    {"--mask", &PkgWriter::Masked, 1},           {"--no-mask", &PkgWriter::Masked, 0},
    {"--extract", &PkgWriter::Extract, 1},       {"--no-extract-flag", &PkgWriter::Extract, 0},
    {"--no-extract", &PkgWriter::NoExtract, 1},  {"--allow-extract", &PkgWriter::NoExtract, 0},
    {"--attribute1", &PkgWriter::Attribute1, 1}, {"--no-attribute1", &PkgWriter::Attribute1, 0},
};

// Adds the files of Args[From...] with the entry flags in between. `Appending` refuses
// masked entries, since an appending writer does not know the container's mask.
int AddEntries(PkgWriter& Writer, const TArgs& Args, size_t From, bool Appending) {
    // Counts file arguments only, so flags alone still lead to the "no files given" error.
    size_t Added = 0;
    for (size_t I = From; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        const TEntryFlag* Flag = nullptr;
        // The loop does not break, but the names are all distinct, so at most one flag matches.
        for (const TEntryFlag& F : EntryFlags)
            if (A == F.Name) Flag = &F;
        if (Flag) {
            if (Appending && Flag->Attribute == &PkgWriter::Masked && Flag->Value)
                return UsageError("append cannot write masked entries: the container's mask "
                                  "is not read when appending");
            // The value stays on the writer for every later file until another flag changes it.
            Writer.*(Flag->Attribute) = Flag->Value;
        } else if (A.size() > 2 && A.compare(0, 2, "--") == 0) {
            std::string Why = "unknown flag " + A;
            return UsageError(Why.c_str());
        } else {
            std::string File = A;
            std::string Name;
            // The split happens at the last '=', and only when no file has the whole argument as
            // its name. "data/x.png=img/x.png" adds data/x.png as "img/x.png", while an existing
            // file named "a=b" is added as "a=b". "a=" leaves an empty name, which the size check
            // below rejects.
            size_t Equals = A.rfind('=');
            if (Equals != std::string::npos && !FileExists(A)) {
                File = A.substr(0, Equals);
                Name = A.substr(Equals + 1);
            } else {
                Name = ExtractFileName(File);
            }
            bool Replaced = false;
            std::string SjisName = Utf8ToSjis(Name, &Replaced);
            // The limit is measured in Shift-JIS bytes, the form in which the name is stored.
            if (SjisName.empty() || SjisName.size() > PkgMaxName) {
                std::fprintf(stderr, "narvo-tool pack: entry name '%s' must be 1 to %zu bytes\n",
                             Name.c_str(), PkgMaxName);
                return 2;
            }
            if (Replaced)
                std::fprintf(stderr,
                             "narvo-tool pack: warning: '%s' has characters Shift-JIS "
                             "cannot hold\n",
                             Name.c_str());
            // The first file that cannot be added ends the action with status 1, and Finish is
            // then not called.
            if (!pkg_add_file(Writer, File, SjisName)) {
                std::fprintf(stderr,
                             "narvo-tool pack: cannot add %s (it must be a readable regular "
                             "file of less than 4 GiB)\n",
                             File.c_str());
                return 1;
            }
            ++Added;
        }
    }
    if (Added == 0) return UsageError("no files given");
    return 0;
}

// Only the failure of pkg_finish is reported here; the errors of single files were printed as they
// were added.
int Finish(PkgWriter& Writer, const std::string& Path) {
    if (!pkg_finish(Writer)) {
        std::fprintf(stderr, "narvo-tool pack: cannot write %s\n", Path.c_str());
        return 1;
    }
    return 0;
}

// Leading --magic and --stub options may come in any order, and a repeated option keeps its last
// value. The first other argument is OUT.
int Create(const TArgs& Args) {
    std::string Magic = "NV5PKG";
    std::string Stub;
    size_t I = 1;
    for (; I < Args.size(); ++I) {
        // An option given as the last argument, with no value after it, ends the loop and is taken
        // as OUT; the "--" check below then rejects it.
        if (Args[I] == "--magic" && I + 1 < Args.size())
            Magic = Args[++I];
        else if (Args[I] == "--stub" && I + 1 < Args.size())
            Stub = Args[++I];
        else
            break;
    }
    if (I >= Args.size()) return UsageError("create needs OUT and files");
    if (Magic != "NV5PKG" && Magic != "NV5LIB" && Magic != "NV5SAVE")
        return UsageError("--magic must be NV5PKG, NV5LIB or NV5SAVE");
    const std::string& Out = Args[I];
    // OUT starting with "--" means an entry flag or an unknown option stands where OUT should be.
    if (Out.compare(0, 2, "--") == 0) return UsageError("create needs OUT before the entry flags");

    PkgWriter Writer;
    pkg_writer_init(Writer);
    Writer.Atomic = true;
    pkg_writer_magic(Writer, Magic.c_str());
    bool Created = Stub.empty() ? pkg_create(Writer, Out) : pkg_create_with_stub(Writer, Out, Stub);
    if (!Created) {
        if (Stub.empty())
            std::fprintf(stderr, "narvo-tool pack: cannot create %s\n", Out.c_str());
        else
            std::fprintf(stderr,
                         "narvo-tool pack: cannot create %s with the executable %s (it must be "
                         "a readable regular file of at most %llu bytes)\n",
                         Out.c_str(), Stub.c_str(), static_cast<unsigned long long>(MaxStubBytes));
        return 1;
    }
    // A nonzero status from AddEntries returns before Finish, so the container is never finished.
    if (int Status = AddEntries(Writer, Args, I + 1, false)) return Status;
    return Finish(Writer, Out);
}

int Append(const TArgs& Args) {
    if (Args.size() < 3) return UsageError("append needs FILE and files");
    const std::string& Path = Args[1];
    // Checked before anything is written, so the reason can be given; the append below
    // checks again and writes through a copy that replaces the file only when complete.
    {
        PkgReader Check;
        if (!OpenOrComplain(Path, Check)) return 1;
        // A nonzero header count is what marks the directory layout, which this action refuses.
        if (Check.Header.Count != 0) {
            std::fprintf(stderr,
                         "narvo-tool pack: %s has the directory layout, which takes no more "
                         "entries\n",
                         Path.c_str());
            return 1;
        }
    }
    PkgWriter Writer;
    pkg_writer_init(Writer);
    Writer.Atomic = true;
    if (!pkg_append(Writer, Path)) {
        std::fprintf(stderr,
                     "narvo-tool pack: cannot append to %s: data follows its end mark, or it "
                     "cannot be copied\n",
                     Path.c_str());
        return 1;
    }
    // Files start at Args[2], right after the container path; true refuses --mask.
    if (int Status = AddEntries(Writer, Args, 2, true)) return Status;
    return Finish(Writer, Path);
}

} // namespace

// Each action receives the arguments with the verb still at Args[0], so its FILE is Args[1]. Help
// goes to stdout with status 0; an unknown verb is a usage error with status 2.
int RunPackTool(const TArgs& Args) {
    if (Args.empty()) return UsageError(nullptr);
    const std::string& Verb = Args[0];
    if (Verb == "list") return List(Args);
    if (Verb == "extract") return Extract(Args);
    if (Verb == "extract-all") return ExtractAll(Args);
    if (Verb == "create") return Create(Args);
    if (Verb == "append") return Append(Args);
    if (Verb == "--help" || Verb == "-h" || Verb == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::string Why = "unknown action " + Verb;
    return UsageError(Why.c_str());
}

} // namespace narvo::tool
