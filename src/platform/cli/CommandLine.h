#pragma once
// The command line of every Velmora program: CLI11 with Portuguese help aligned on
// the screen (accented words included), -h/--help/--ajuda and --version, option names
// without regard to case, and CLI11's English errors turned into one Portuguese line.

#include "platform/error/Error.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace velmora::cli {

// The text the program prints on standard output before it succeeds.
struct HelpRequested {
    std::string text;
};

// A command line that cannot be read: what() is one Portuguese line.
class InvalidArguments : public Error {
public:
    explicit InvalidArguments(const std::string& line)
        : Error(ErrorCategory::InvalidInput, QString::fromStdString(line)), line_(line)
    {}
    // The line as it was made: an argument that is no UTF-8 comes back byte for byte.
    const char* what() const noexcept override { return line_.c_str(); }

private:
    std::string line_;
};

// "velmora-quadros 1.0.0.1"
std::string versionText(const std::string& program);

// The command of `commands` nearest to a mistyped `typed` (without regard to case),
// or "" when none is near enough to be what was meant.
std::string nearestCommand(const std::string& typed, const std::vector<std::string>& commands);

// Sets the conventions on a new app, before its options are added.
void prepare(CLI::App& app);

// Parses the arguments after the program name. Throws HelpRequested (help or
// version) or InvalidArguments.
void parse(CLI::App& app, const std::vector<std::string>& arguments);

// parse() for main(): prints help or version and returns 0, prints the line and
// returns 2, or returns -1 when the program should go on.
int parseMain(CLI::App& app, int argc, const char* const* argv);

}  // namespace velmora::cli
