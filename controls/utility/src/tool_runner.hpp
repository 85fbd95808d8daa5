// Starting a desktop's own command-line tool with an argument vector (never a shell) and
// collecting its exit status and standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarvo::utility {

struct ToolResult {
    bool started = false;
    int exitCode = -1;   // the tool's exit status; -1 when it did not exit normally
    std::string output;  // its standard output, cut at a cap

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs argv[0] (looked up in PATH) with the arguments as given. Standard input and error are
// /dev/null; a tool that runs longer than the time limit is killed.
ToolResult runTool(const std::vector<std::string>& argv);

using ToolRunner = std::function<ToolResult(const std::vector<std::string>& argv)>;

}  // namespace quarvo::utility
