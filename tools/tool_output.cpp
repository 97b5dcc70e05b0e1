// What narvo-tool prints of names and texts that come from files.
#include "tool_commands.h"

#include <cstdio>

namespace narvo::tool {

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
            std::snprintf(Escaped, sizeof Escaped, "\\x%02X", Code);
            Out += Escaped;
        } else {
            Out.push_back(char(C));
        }
    }
    return Out;
}

} // namespace narvo::tool
