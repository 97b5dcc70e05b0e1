// narvo-tool: the author's and tester's companion of the player. One binary whose
// subcommands inspect and make the player's files through the player's own code.
#include "tool_commands.h"

#include <cstdio>
#include <cstring>

namespace narvo::tool {

// The table ends in a null entry. Help and dispatch both walk the entries before it, in this
// order.
const TSubcommand Subcommands[] = {
    {"effect", "run a transition between two pictures and write every painted frame",
     RunEffectTool},
    {"image", "decode a picture as the player does and write it as PNG", RunImageTool},
    {"lint", "check a work for faults a reader would meet, as FILE:LINE: lines", RunLintTool},
    {"pack", "list, extract, create and append to containers", RunPackTool},
    {"replay", "play a work headless on a virtual clock and print what happens", RunReplayTool},
    {"save", "show what a save file holds: entries, information, position, thumbnail", RunSaveTool},
    {"soak", "play a work headless in a loop with a random reader, to find leaks and crashes",
     RunSoakTool},
    {"text", "lay a text out like a message layer and write its pages as PNG", RunTextTool},
    {nullptr, nullptr, nullptr},
};
// The array's length less one for the null sentinel, so the 9 entries give 8 subcommands.
const size_t SubcommandCount = sizeof Subcommands / sizeof Subcommands[0] - 1;

namespace {

void PrintHelp(FILE* Out) {
    std::fprintf(Out, "usage: narvo-tool COMMAND [ARGS...]\n\ncommands:\n");
    for (size_t I = 0; I < SubcommandCount; ++I)
        std::fprintf(Out, "  %-10s %s\n", Subcommands[I].Name, Subcommands[I].Summary);
    // "help" has no entry in the table: main answers it before looking up the subcommands.
    std::fprintf(Out, "  %-10s %s\n", "help", "show this list");
}

} // namespace
} // namespace narvo::tool

int main(int argc, char** argv) {
    using namespace narvo::tool;
    // With no subcommand given, the list goes to stderr and the exit status is 2 for usage.
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    const char* Name = argv[1];
    // strcmp answers 0 on equality, hence the negations.
    if (!std::strcmp(Name, "--help") || !std::strcmp(Name, "-h") || !std::strcmp(Name, "help")) {
        PrintHelp(stdout);
        return 0;
    }
    for (size_t I = 0; I < SubcommandCount; ++I) {
        if (!std::strcmp(Name, Subcommands[I].Name)) {
            // The subcommand receives only the arguments after its own name, each held as a
            // std::string.
            TArgs Args(argv + 2, argv + argc);
            return Subcommands[I].Run(Args);
        }
    }
    // A name matching no entry is a usage fault, so the status is 2, as with no name at all.
    std::fprintf(stderr, "narvo-tool: unknown command '%s'\n", Name);
    PrintHelp(stderr);
    return 2;
}
