#include "Arguments.h"

#include <gtest/gtest.h>

namespace velmora::quadros {
namespace {

TEST(QuadrosArguments, EveryOptionReachesItsField)
{
    const Options o = parseArguments({"--quadro", "3", "--inicio", "01/01/2025", "--fim=31/03/2025", "--unidade",
                                      "1000", "--formato", "csv", "--saida", "/tmp/q.csv", "--banco",
                                      "srv:/d/VORN2025.FDB", "--sessao=/tmp/sessao.txt", "--demo"});
    EXPECT_EQ(o.quadro, "3");
    EXPECT_EQ(o.inicio, "01/01/2025");
    EXPECT_EQ(o.fim, "31/03/2025");
    EXPECT_EQ(o.unidade, 1000);
    EXPECT_EQ(o.formato, "csv");
    EXPECT_EQ(o.saida, "/tmp/q.csv");
    EXPECT_EQ(o.banco, "srv:/d/VORN2025.FDB");
    EXPECT_EQ(o.sessao, "/tmp/sessao.txt");
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.periodo.empty());
}

TEST(QuadrosArguments, PublicationAndSignatureOptions)
{
    const Options o =
        parseArguments({"--publicar", "--assinaturas-exportar", "a.json", "--assinaturas-importar=b.json"});
    EXPECT_TRUE(o.publicar);
    EXPECT_EQ(o.assinaturasExportar, "a.json");
    EXPECT_EQ(o.assinaturasImportar, "b.json");
    EXPECT_FALSE(parseArguments({}).publicar);
}

TEST(QuadrosArguments, NoArgumentsKeepTheDefaults)
{
    const Options o = parseArguments({});
    EXPECT_EQ(o.quadro, "todos");
    EXPECT_EQ(o.formato, "texto");
    EXPECT_EQ(o.unidade, 1);
    EXPECT_FALSE(o.demo);
}

TEST(QuadrosArguments, UnreadableArgumentsAreRefused)
{
    const std::vector<std::vector<std::string>> cases{
        {"--cor", "azul"}, {"--unidade", "mil"}, {"--periodo"}, {"T1"}, {"--demo=talvez"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_THROW(parseArguments(args), InvalidArguments);
    }
}

TEST(QuadrosArguments, OptionNamesAreReadWithoutRegardToCase)
{
    const Options o = parseArguments({"--Quadro", "1,5", "--PERIODO", "t2", "--Silencioso", "--detalhes"});
    EXPECT_EQ(o.quadro, "1,5");
    EXPECT_EQ(o.periodo, "t2");
    EXPECT_TRUE(o.silencioso);
    EXPECT_TRUE(o.detalhes);
}

TEST(QuadrosArguments, VersionIsAnswered)
{
    for (const char* flag : {"--version", "--versao"}) {
        try {
            parseArguments({flag});
            ADD_FAILURE() << flag << " read as a run";
        } catch (const HelpRequested& answer) {
            EXPECT_EQ(answer.text.rfind("velmora-quadros ", 0), 0u) << answer.text;
        }
    }
}

TEST(QuadrosArguments, HelpCarriesTheOptionsAndExitStatuses)
{
    for (const char* flag : {"-h", "--help", "--ajuda"}) {
        try {
            parseArguments({"--periodo", "T1", flag});
            ADD_FAILURE() << flag << " read as a run";
        } catch (const HelpRequested& help) {
            EXPECT_NE(help.text.find("--periodo"), std::string::npos);
            EXPECT_NE(help.text.find("6  quadro recusado"), std::string::npos);
            EXPECT_NE(help.text.find("9  publicação não autorizada"), std::string::npos);
            EXPECT_NE(help.text.find("--publicar"), std::string::npos);
            EXPECT_NE(help.text.find("velmora-quadros"), std::string::npos);
            EXPECT_NE(help.text.find("Opções:"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace velmora::quadros

TEST(CommandNames, AMistypedCommandFindsTheNearestOnly)
{
    const std::vector<std::string> commands{"versao", "script", "varrer", "validar", "backup", "restaurar"};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"bakup", "backup"},         // a letter left out
        {"BACKPU", "backup"},        // two swapped, another case
        {"restaruar", "restaurar"},  // two swapped in a long word
        {"valdar", "validar"},
        {"limpar", ""},  // another word
        {"x", ""},
        {"", ""},
    };
    for (const auto& [typed, nearest] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(velmora::cli::nearestCommand(typed, commands), nearest);
    }
}
