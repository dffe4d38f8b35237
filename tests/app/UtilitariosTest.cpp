#include "app/Utilitarios.h"
#include "app/BibliotecaCliente.h"
#include "app/Erros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora::app;

TEST(VersaoExe, FourNumbersFromTheBuild)
{
    EXPECT_EQ(VersaoExe(), QStringLiteral("1.0.0.1"));
}

// The rule: round the decimal the double stands for (its 15 significant digits) half
// away from zero, as a spreadsheet does; ArredondaValor is format::roundDecimal.
TEST(ArredondaValor, RoundsTheDecimalTheAmountStandsFor)
{
    struct Caso {
        double valor;
        int casas;
        double esperado;
        const char* porque;
    };
    const std::vector<Caso> casos = {
        {1.005, 2, 1.01, "held as 1.00499999999999989..., stands for 1.005 -> 1.01"},
        {2.675, 2, 2.68, "held as 2.67499999999999982..., stands for 2.675 -> 2.68"},
        {2675.00 / 1000, 2, 2.68, "2,675.00 in R$ 1000"},
        {31395.00 / 1000, 2, 31.40, "31,395.00 in R$ 1000"},
        {-2675.00 / 1000, 2, -2.68, "negative half goes away from zero"},
        {0.125, 2, 0.13, "exact in binary, a true half -> away from zero"},
        {-0.125, 2, -0.13, "negative half goes away from zero too"},
        {-1234.565, 2, -1234.57, "held as -1234.56500000000005..."},
        {1234567.891 / 1000, 2, 1234.57, "1234.567891 -> the third decimal 7 rounds up"},
        {0.1 + 0.2, 2, 0.30, "0.300000000000000044 -> 0.30"},
        {0.285, 2, 0.29, "held as 0.28499999999999997557..., stands for 0.285"},
        {9.995, 2, 10.00, "held as 9.99499999999999921..., carries into a new digit"},
        {99.995, 2, 100.00, "carries into a new digit"},
        {2.67499999, 2, 2.67, "below the half"},
        {0.004, 2, 0.0, "rounds to zero"},
        {-0.004, 2, 0.0, "rounds to zero, never a negative zero"},
        {0.005, 2, 0.01, "the first kept digit is the carry"},
        {123.456, 0, 123.0, "no decimals"},
        {2.5, 0, 3.0, "half away from zero, not to even"},
        {1e20, 2, 1e20, "wider than 15 digits: the 15-digit decimal is kept"},
        {0.0, 2, 0.0, "zero"},
    };
    for (const Caso& c : casos) {
        const double r = ArredondaValor(c.valor, c.casas);
        EXPECT_EQ(r, c.esperado) << c.valor << " (" << c.porque << ")";
        EXPECT_FALSE(std::signbit(r) && r == 0.0) << c.valor;
    }
}

TEST(ArredondaValor, NotANumberPassesThrough)
{
    EXPECT_TRUE(std::isnan(ArredondaValor(std::nan(""), 2)));
    EXPECT_TRUE(std::isinf(ArredondaValor(INFINITY, 2)));
}

TEST(UltimoDiaMes, LastDayOfTheMonth)
{
    struct Caso {
        int mes, ano, dia;
    };
    for (const Caso& c : std::vector<Caso>{
             {2, 2024, 29}, {2, 2025, 28}, {2, 1900, 28}, {2, 2000, 29}, {12, 2025, 31}, {4, 2025, 30}, {1, 2025, 31}})
        EXPECT_EQ(UltimoDiaMes(c.mes, c.ano), c.dia) << c.mes << "/" << c.ano;
}

TEST(UltimoDiaMes, MonthOutOfRangeIsAConversionError)
{
    EXPECT_THROW(UltimoDiaMes(13, 2025), velmora::ConversionError);
    EXPECT_THROW(UltimoDiaMes(0, 2025), velmora::ConversionError);
}

TEST(TextUtilities, TableOfCases)
{
    EXPECT_TRUE(EhDigito(QStringLiteral("0")));
    EXPECT_TRUE(EhDigito(QStringLiteral("9")));
    EXPECT_FALSE(EhDigito(QStringLiteral("a")));
    EXPECT_FALSE(EhDigito(QStringLiteral(".")));
    EXPECT_FALSE(EhDigito(QString()));

    struct Texto {
        QString obtido, esperado;
    };
    const std::vector<Texto> casos = {
        {SoDigitosZeros(QStringLiteral("12.3-4"), 6), QStringLiteral("001234")},
        {SoDigitosZeros(QStringLiteral("1234567"), 4), QStringLiteral("4567")},
        {SoDigitosZeros(QStringLiteral("abc"), 3), QStringLiteral("000")},
        {CompletaZeros(QStringLiteral("12"), 5), QStringLiteral("00012")},
        {CompletaZeros(QStringLiteral("123456"), 4), QStringLiteral("1234")},
        {CompletaZeros(QString(), 2), QStringLiteral("00")},
        {Direita(QStringLiteral("abcdef"), 2), QStringLiteral("ef")},
        {Direita(QStringLiteral("ab"), 5), QStringLiteral("ab")},
        {Direita(QStringLiteral("ab"), 0), QString()},
        {Replica(3, QLatin1Char('-')), QStringLiteral("---")},
        {Replica(0, QLatin1Char('-')), QString()},
        {Replica(-2, QLatin1Char('-')), QString()},
        {montaSufixoPlanilha(QStringLiteral("2025")), QStringLiteral(" - Planilha Saúde - Versão 2025")},
    };
    for (size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(casos[i].obtido, casos[i].esperado) << "case " << i;

    EXPECT_TRUE(EmBranco(QString()));
    EXPECT_TRUE(EmBranco(QStringLiteral("   ")));
    EXPECT_FALSE(EmBranco(QStringLiteral("  x ")));
}

TEST(SufixoPlanilha, SetOnceFromTheFiscalYear)
{
    definirSufixoPlanilha(QStringLiteral("2024"));
    EXPECT_EQ(SufixoPlanilha(), QStringLiteral(" - Planilha Saúde - Versão 2024"));
}

TEST(ParaInteiro, ConversionErrorInPortuguese)
{
    EXPECT_EQ(paraInteiro(QStringLiteral("2025")), 2025);
    EXPECT_EQ(paraInteiro(QStringLiteral(" -3 ")), -3);
    try {
        paraInteiro(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const velmora::ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' não é um valor inteiro válido"));
    }
    EXPECT_THROW(paraInteiro(QString()), velmora::ConversionError);
    EXPECT_THROW(paraInteiro(QStringLiteral("20x5")), velmora::ConversionError);
}

TEST(BibliotecaCliente, MessageTextAsTheSuiteShowsIt)
{
    const QString esperado = QStringLiteral(
        "Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (dbxfb.dll) !!! "
        "\r\rSOLUÇÃO:\rFaça atualização do sistema utilizando o atualizador automático e marque a opção "
        "\"Biblioteca para Conexão Nova\" .\r\rO Sistema será finalizado.");
    EXPECT_EQ(mensagemBibliotecaAusente(QStringLiteral("dbxfb.dll")), esperado);
    EXPECT_EQ(tituloBibliotecaAusente(), QStringLiteral("Erro na Base de Dados"));
    EXPECT_FALSE(mensagemBibliotecaAusente(arquivoBibliotecaCliente()).contains(QLatin1Char('\n')));
}

TEST(BibliotecaCliente, LoadsOnThisMachine)
{
    // The test machines have libfbclient installed; a missing one fills the message.
    const VerificacaoBiblioteca v = verificaBibliotecaCliente();
    EXPECT_TRUE(v.disponivel) << v.detalhe.toStdString();
    EXPECT_TRUE(v.mensagem.isEmpty());
}
