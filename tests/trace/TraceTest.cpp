// The cell a trace is asked for, read and checked before any database is opened.
#include "trace/Trace.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::trace;

namespace {

TEST(Rastreio, ReadsACellAsTheJsonOutputNamesIt)
{
    // Outer spaces are dropped and the letters raised: " quadro5a:1:Valor1 " gives table QUADRO5A,
    // row 1, field VALOR1.
    const Celula c = parseCell(QStringLiteral(" quadro5a:1:Valor1 "));
    EXPECT_EQ(c, (Celula{QStringLiteral("QUADRO5A"), 1, QStringLiteral("VALOR1")}));
    EXPECT_EQ(c.texto(), QStringLiteral("QUADRO5A:1:VALOR1"));
    EXPECT_NO_THROW(checkCell(5, c));
    // The statement number is passed apart from the cell, and one statement may have several
    // tables: 5 accepts both QUADRO5A and QUADRO5C.
    EXPECT_NO_THROW(checkCell(5, parseCell(QStringLiteral("QUADRO5C:4:PAGO_PER"))));
    EXPECT_NO_THROW(checkCell(3, parseCell(QStringLiteral("QUADRO3:12:LIQUIDADO"))));
}

TEST(Rastreio, BadCellsAreOnePortugueseLineOfInvalidInput)
{
    // Each case gives a statement number, the cell's text and how the message must begin. Only the
    // beginning is compared, so the end of a message can be reworded without touching the table.
    const struct {
        const char* what;
        int quadro;
        const char* celula;
        const char* starts;
    } cases[] = {
        {"empty", 1, "", "Célula inválida"},
        {"no row nor field", 1, "QUADRO1", "Célula inválida"},
        {"another separator", 1, "QUADRO1-2-ACUMULADO", "Célula inválida"},
        {"four parts", 1, "QUADRO1:2:ACUMULADO:X", "Célula inválida"},
        {"row in words", 1, "QUADRO1:dois:ACUMULADO", "Linha inválida"},
        {"row zero", 1, "QUADRO1:0:ACUMULADO", "Linha inválida"},
        {"negative row", 1, "QUADRO1:-3:ACUMULADO", "Linha inválida"},
        {"unknown table", 1, "QUADRO9:1:ACUMULADO", "O QUADRO 1 não tem a tabela QUADRO9"},
        {"another statement's table", 1, "QUADRO5A:1:VALOR1", "O QUADRO 1 não tem a tabela QUADRO5A"},
        {"a text field", 1, "QUADRO1:2:TITULO", "O campo TITULO da tabela QUADRO1 não é um valor"},
        {"a row number field", 1, "QUADRO1:2:SEQ", "O campo SEQ da tabela QUADRO1 não é um valor"},
        {"a field of no table", 3, "QUADRO3:1:VALOR1", "O campo VALOR1 da tabela QUADRO3 não é um valor"},
        {"not a statement", 4, "QUADRO4:1:VALOR1", "Quadro inválido"},
    };
    for (const auto& c : cases) {
        try {
            // Reading and checking share one try block, so a case passes whichever of the two
            // calls refuses it. For example, "QUADRO5A:1:VALOR1" is a well-formed cell, accepted
            // for statement 5 above, and is refused here only because it is asked of statement 1.
            checkCell(c.quadro, parseCell(QString::fromUtf8(c.celula)));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::InvalidInput) << c.what;
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.starts)))
                << c.what << ": " << e.message().toStdString();
            // The message must stay on a single line, whatever text was typed for the cell.
            EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << c.what;
        }
    }
}

}  // namespace
