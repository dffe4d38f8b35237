#include "platform/cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

namespace velmora::cli {

namespace {

// Characters on the screen, not bytes: "NÚMERO" is six wide.
std::size_t width(const std::string& text)
{
    std::size_t n = 0;
    for (const unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

class PortugueseFormatter : public CLI::Formatter {
public:
    PortugueseFormatter()
    {
        label("Usage", "Uso");
        label("OPTIONS", "OPÇÕES");
        label("REQUIRED", "obrigatório");
        label("TEXT", "TEXTO");
        label("INT", "NÚMERO");
        label("UINT", "NÚMERO");
        label("FLOAT", "NÚMERO");
        label("SUBCOMMAND", "COMANDO");
        label("SUBCOMMANDS", "COMANDOS");
        label("Positionals", "Argumentos");
        column_width(30);
    }

    std::string make_option(const CLI::Option* opt, bool isPositional) const override
    {
        const std::string name = "  " + make_option_name(opt, isPositional) + make_option_opts(opt);
        std::ostringstream out;
        out << name;
        const std::size_t column = get_column_width();
        if (width(name) + 1 >= column)
            out << '\n' << std::string(column, ' ');
        else
            out << std::string(column - width(name), ' ');
        // A description of several lines keeps its column.
        const std::string desc = make_option_desc(opt);
        for (const char c : desc) {
            out << c;
            if (c == '\n')
                out << std::string(column, ' ');
        }
        out << '\n';
        return out.str();
    }

    std::string make_option_opts(const CLI::Option* opt) const override
    {
        // The value's name only: defaults and limits are told in the description.
        if (opt->get_type_size() == 0)
            return {};
        return " " + get_label(opt->get_type_name());
    }
};

// What follows the last ": " of a CLI11 message (the arguments it names).
std::string tail(const std::string& text)
{
    const auto at = text.rfind(": ");
    return at == std::string::npos ? text : text.substr(at + 2);
}

std::string join(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : " ") + item;
    return out;
}

// Edits (insertions, deletions, substitutions) that turn `a` into `b`, by byte:
// command names are plain ASCII.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string nearestCommand(const std::string& typed, const std::vector<std::string>& commands)
{
    // Up to a third of the word wrong (a letter left out, two swapped): a typo, not
    // another word.
    const std::string word = lower(typed);
    std::string best;
    std::size_t bestDistance = std::max<std::size_t>(1, word.size() / 3) + 1;
    for (const std::string& command : commands) {
        const std::size_t d = editDistance(word, lower(command));
        if (d < bestDistance) {
            best = command;
            bestDistance = d;
        }
    }
    return best;
}

std::string versionText(const std::string& program)
{
    return program + " " VELMORA_VERSION "\n";
}

void prepare(CLI::App& app)
{
    app.formatter(std::make_shared<PortugueseFormatter>());
    app.option_defaults()->group("Opções")->ignore_case();
    app.ignore_case();  // commands too, added later, inherit it
    app.set_help_flag("-h,--help,--ajuda", "mostra esta ajuda e termina");
    app.add_flag("--version,--versao")->description("mostra a versão e termina");
}

void parse(CLI::App& app, const std::vector<std::string>& arguments)
{
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    const std::string seeHelp = " (veja --ajuda)";
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        throw HelpRequested{app.help()};
    } catch (const CLI::ExtrasError& e) {
        const std::vector<std::string> extras = app.remaining();
        throw InvalidArguments("Argumento não reconhecido: " + (extras.empty() ? tail(e.what()) : join(extras))
                               + seeHelp);
    } catch (const CLI::ConversionError& e) {
        // "Could not convert: --unidade = mil"
        std::string what = tail(e.what());
        const auto eq = what.find(" = ");
        if (eq != std::string::npos)
            what = "Valor inválido em " + what.substr(0, eq) + ": \"" + what.substr(eq + 3) + "\"";
        else
            what = "Valor inválido: " + what;
        throw InvalidArguments(what + seeHelp);
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        throw InvalidArguments("Falta o valor da opção " + what.substr(0, what.find(':')) + seeHelp);
    } catch (const CLI::RequiredError& e) {
        if (app.count("--version") > 0)
            throw HelpRequested{versionText(app.get_name())};
        // "A subcommand is required", "--banco is required", "ARQUIVO is required"
        std::string what = e.what();
        what = what.substr(0, what.rfind(" is required"));
        if (what == "A subcommand") {
            // A word where the command goes is a mistyped one, not a missing one.
            const std::vector<std::string> extras = app.remaining();
            if (extras.empty())
                throw InvalidArguments("Falta o comando" + seeHelp);
            if (extras.front().rfind('-', 0) == 0)
                throw InvalidArguments("Argumento não reconhecido: " + join(extras) + seeHelp);
            std::vector<std::string> commands;
            for (const CLI::App* command : app.get_subcommands({}))
                commands.push_back(command->get_name());
            const std::string nearest = nearestCommand(extras.front(), commands);
            throw InvalidArguments("Comando desconhecido: " + extras.front()
                                   + (nearest.empty() ? "" : "; você quis dizer " + nearest + "?") + seeHelp);
        }
        throw InvalidArguments((what.rfind('-', 0) == 0 ? "Falta a opção " : "Falta o argumento ") + what + seeHelp);
    } catch (const CLI::ParseError&) {
        throw InvalidArguments("Linha de comando inválida" + seeHelp);
    }
    if (app.count("--version") > 0)
        throw HelpRequested{versionText(app.get_name())};
}

int parseMain(CLI::App& app, int argc, const char* const* argv)
{
    try {
        parse(app, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const HelpRequested& help) {
        std::cout << help.text << std::flush;
        return 0;
    } catch (const InvalidArguments& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    }
    return -1;
}

}  // namespace velmora::cli
