// What narvo-tool prints of names and texts that come from files.
#include "tool_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace narvo::tool {

// Copies the text byte for byte, except bytes a terminal would act on, which become \xHH. For
// example "a", ESC, "b" gives "a\x1Bb", and the C1 pair C2 85 gives "\x85", showing only its
// second byte. Other bytes pass unchanged, whether or not they form valid UTF-8.
std::string Printable(std::string_view Utf8) {
    std::string Out;
    Out.reserve(Utf8.size());
    for (size_t I = 0; I < Utf8.size(); ++I) {
        auto C = static_cast<unsigned char>(Utf8[I]);
        // C1 controls are two bytes in UTF-8 (C2 80 to C2 9F); terminals act on them too.
        bool C1 = C == 0xC2 && I + 1 < Utf8.size() &&
                  static_cast<unsigned char>(Utf8[I + 1]) >= 0x80 &&
                  static_cast<unsigned char>(Utf8[I + 1]) <= 0x9F;
        if (C < 0x20 || C == 0x7F || C1) {
            unsigned Code = C1 ? static_cast<unsigned char>(Utf8[++I]) : C;
            char Escaped[8];
            // Code is at most 0xFF, so the result is four characters plus the terminator.
            std::snprintf(Escaped, sizeof Escaped, "\\x%02X", Code);
            Out += Escaped;
        } else {
            Out.push_back(char(C));
        }
    }
    return Out;
}

// Prints the reason and returns false unless Path names a regular file of at most MaxBytes. stat
// follows symbolic links, so a link to such a file passes.
bool CheckInputFile(const char* Tool, const std::string& Path, uint64_t MaxBytes) {
    struct stat St;
    if (stat(Path.c_str(), &St) != 0) {
        std::fprintf(stderr, "narvo-tool %s: cannot read '%s': %s\n", Tool, Path.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (!S_ISREG(St.st_mode)) {
        std::fprintf(stderr, "narvo-tool %s: '%s' is not a regular file\n", Tool, Path.c_str());
        return false;
    }
    // A file of exactly MaxBytes is accepted.
    if (uint64_t(St.st_size) > MaxBytes) {
        std::fprintf(stderr, "narvo-tool %s: '%s' is larger than %llu bytes\n", Tool, Path.c_str(),
                     static_cast<unsigned long long>(MaxBytes));
        return false;
    }
    return true;
}

} // namespace narvo::tool
