// The subcommands of narvo-tool. Each takes its arguments (after the subcommand's
// name) and answers the process exit status: 0 success, 1 failure, 2 usage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::tool {

using TArgs = std::vector<std::string>;

struct TSubcommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const TArgs& Args);
};

// The table lives in narvo_tool.cpp; each subcommand's entry point in its own file.
extern const TSubcommand Subcommands[];
extern const size_t SubcommandCount;

int RunPackTool(const TArgs& Args);
int RunReplayTool(const TArgs& Args);
int RunImageTool(const TArgs& Args);
int RunTextTool(const TArgs& Args);
int RunEffectTool(const TArgs& Args);
int RunLintTool(const TArgs& Args);
int RunSaveTool(const TArgs& Args);
int RunSoakTool(const TArgs& Args);

// A name or text from a file, safe to print on a terminal: control characters (C0, DEL,
// C1) are written as "\xNN", so a name can neither move the cursor nor clear the line.
std::string Printable(std::string_view Utf8);

// True when `Path` is a regular file of at most `MaxBytes`; otherwise prints why, as
// "narvo-tool TOOL: ...", and answers false. Devices, pipes and folders are refused: a
// tool would read /dev/zero without end.
bool CheckInputFile(const char* Tool, const std::string& Path, uint64_t MaxBytes);

} // namespace narvo::tool
