#include "save/save_entry.h"

#include "data/pkg.h"

namespace narvo {

TResult ReadSaveEntry(PkgReader& Reader, std::string_view Name, size_t Limit, std::string& Out) {
    Out.clear();
    const PkgEntry* Entry = pkg_find_entry(Reader, Name);
    if (!Entry)
        return TResult::Failure(TErrorCode::NotFound, "no entry \"" + std::string(Name) + "\"");
    if (Entry->FullSize > Limit || Entry->StoredSize > Limit)
        return TResult::Failure(TErrorCode::TooLarge, "the entry \"" + std::string(Name) +
                                                          "\" is larger than " +
                                                          std::to_string(Limit) + " bytes");
    if (!pkg_extract(Out, Name, Reader))
        return TResult::Failure(TErrorCode::Damaged,
                                "the entry \"" + std::string(Name) + "\" cannot be read whole");
    // The checksum is taken over the bytes as stored before masking: for a stored entry
    // those are its data. A compressed entry carries zlib's own check, which the read
    // above has passed. The directory layout has no checksums at all.
    if (Reader.Header.Count == 0 && !Entry->Compressed &&
        pkg_checksum(0, Out.data(), Out.size()) != Entry->DataChecksum)
        return TResult::Failure(TErrorCode::Damaged,
                                "the entry \"" + std::string(Name) + "\" fails its checksum");
    return TResult::Success();
}

TResult ReadSaveStrings(PkgReader& Reader, std::string_view Name, TStringList& Out) {
    std::string Bytes;
    TResult Read = ReadSaveEntry(Reader, Name, MaxSaveTextEntry, Bytes);
    Out = Read ? TextToStringList(Bytes) : TStringList();
    return Read;
}

} // namespace narvo
