// The command line of velmora-quadros: one argument per line of the input.
#include "FuzzCheck.h"

#include "Arguments.h"

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::quadros;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        arguments.push_back(current);

    try {
        const Options o = parseArguments(arguments);
        fuzz::check(o.unidade == 1 || !arguments.empty(), "no arguments keep the default unit");
    } catch (const HelpRequested& help) {
        fuzz::check(!help.text.empty(), "help has a text");
    } catch (const InvalidArguments& e) {
        fuzz::check(*e.what() != '\0', "a refusal has a message");
    }
    return 0;
}
