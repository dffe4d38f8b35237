/*
 * Checks the four predicates that decide where an expenditure row goes in Quadro 5: appropriation,
 * expenditure, retirement and pensions. A row is described by source, application group, code and
 * classification, and a table of such rows states the expected answer of the four predicates side
 * by side. The answers are independent, so a row can be counted as expenditure and deducted again,
 * or deducted without having been counted. A last test looks at the source selection alone, with
 * group 370 let in and left out.
 */
#include "statements/Quadro5Filters.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::statements;

// One input row with its four expected answers; why is printed on failure to name the rule
// concerned. The unnamed namespace keeps this type apart from the FiltroCase of the SQL test,
// which has other members.
struct FiltroCase {
    const char* fonGrupo;
    const char* vinGrupo;
    const char* vinCodigo;
    const char* catec;
    bool f1;  // appropriation with own resources
    bool f2;  // expenditure with own resources
    bool f3;  // retirement
    bool f4;  // pensions
    const char* why;
};

// The members are filled by position and all four are strings, so a swapped pair would compile and
// only show up as wrong answers.
Quadro3Fonte fonte(const FiltroCase& c)
{
    return {QString::fromUtf8(c.fonGrupo), QString::fromUtf8(c.vinGrupo), QString::fromUtf8(c.vinCodigo),
            QString::fromUtf8(c.catec)};
}

TEST(Quadro5Filters, EachRowGoesWhereTheRulesSay)
{
    // Many cases come in pairs that differ in a single value, to fix the edge of a rule: groups
    // 113 and 114, codes 3.3.91.39.44 and .45, or 3.3.90.59.00 and .01. Modality is the third part
    // of the classification, so 3.1.90.91.09 has modality 90 and passes. 3.1.91.92.06 shows that a
    // listed deduction holds even where modality 91 keeps the row out of F1 and F2. Keep both
    // sides of a pair when a rule changes.
    const FiltroCase cases[] = {
        // fon   vin    cod    catec            F1     F2     F3     F4
        {"01", "310", "000", "3.3.90.39.00", true, true, false, false, "plain own-resource expense"},
        {"04", "310", "000", "3.3.90.39.00", true, true, false, false, "source 04 counts like 01"},
        {"03", "310", "000", "3.3.90.39.00", true, true, false, false, "source 03 with code 000"},
        {"03", "310", "001", "3.3.90.39.00", true, false, false, false, "source 03 needs code 000 in S"},
        {"02", "310", "000", "3.3.90.39.00", false, false, false, false, "source 02 is never own"},
        {"05", "310", "000", "3.3.90.39.00", false, false, false, false, "source 05 is never own"},
        // application groups that S leaves out
        {"01", "311", "000", "3.3.90.39.00", true, false, false, false, "311 out of S"},
        {"01", "313", "000", "3.3.90.39.00", false, false, false, false, "313 out of F1 and S"},
        {"01", "320", "000", "3.3.90.39.00", true, false, false, false, "320 out of S"},
        {"01", "330", "000", "3.3.90.39.00", true, false, false, false, "330 out of S"},
        {"01", "340", "000", "3.3.90.39.00", true, false, false, false, "340 out of S"},
        {"01", "351", "000", "3.3.90.39.00", true, false, false, false, "351 out of S"},
        {"01", "361", "000", "3.3.90.39.00", true, false, false, false, "361 out of S"},
        {"01", "312", "000", "3.3.90.39.00", true, true, false, false, "312 stays in S"},
        {"01", "210", "000", "3.3.90.39.00", true, false, false, false, "S (a) needs a group 3xx"},
        // group 370: out of F1 and of F2's part (a), kept for the deductions
        {"01", "370", "000", "3.3.90.39.00", false, false, false, false, "370 not in F1 nor F2"},
        {"01", "370", "000", "3.1.90.01.01", false, false, true, false, "370 retirement is deducted"},
        {"04", "370", "000", "3.1.90.03.02", false, false, false, true, "370 pension is deducted"},
        {"03", "370", "000", "3.3.90.39.00", false, true, false, false, "source 03 part keeps 370 in F2"},
        // part (b) of S: source 01 with groups 112 and 113 only
        {"01", "112", "000", "3.3.90.39.00", true, true, false, false, "S (b) 112"},
        {"01", "113", "000", "3.3.90.39.00", true, true, false, false, "S (b) 113"},
        {"04", "112", "000", "3.3.90.39.00", true, false, false, false, "S (b) is source 01 only"},
        {"01", "114", "000", "3.3.90.39.00", true, false, false, false, "S (b) 114 is not listed"},
        // modalities 71, 73, 74 and 91
        {"01", "310", "000", "3.3.71.39.00", false, false, false, false, "modality 71"},
        {"01", "310", "000", "3.3.73.39.00", false, false, false, false, "modality 73"},
        {"01", "310", "000", "4.4.74.51.00", false, false, false, false, "modality 74"},
        {"01", "310", "000", "3.3.72.39.00", true, true, false, false, "modality 72 is fine"},
        {"01", "310", "000", "3.3.91.39.00", false, false, false, false, "modality 91"},
        {"01", "310", "000", "3.1.91.13.01", true, true, false, false, "3.1.91.13 is kept"},
        {"01", "310", "000", "3.3.91.39.44", true, true, false, false, "3.3.91.39.44 is kept"},
        {"01", "310", "000", "3.3.91.39.45", false, false, false, false, "3.3.91.39.45 is not"},
        // personnel classifications
        {"01", "310", "000", "3.1.90.01.01", false, true, true, false, "retirement: counted and deducted"},
        {"01", "310", "000", "3.1.90.03.01", false, true, false, true, "pension: counted and deducted"},
        {"01", "310", "000", "3.1.90.08.01", false, false, false, false, "3.1.90.08 never"},
        {"01", "310", "000", "3.3.90.08.01", false, false, false, false, "3.3.90.08 never"},
        {"01", "310", "000", "3.3.90.47.12", true, false, false, false, "3.3.90.47.12 only appropriation"},
        {"01", "310", "000", "3.1.90.11.01", true, true, false, false, "salaries are kept"},
        // the deduction lists: prefixes with *, exact codes otherwise
        {"01", "310", "000", "3.1.90.86.01", true, true, true, false, "3.1.90.86* prefix"},
        {"01", "310", "000", "3.3.90.86.99", true, true, true, false, "3.3.90.86* prefix"},
        // element 91 of modality 90 is not modality 91
        {"01", "310", "000", "3.1.90.91.09", true, true, true, false, "listed retirement code"},
        {"01", "310", "000", "3.1.90.91.10", true, true, false, true, "listed pension code"},
        {"01", "310", "000", "3.1.90.91.11", true, true, false, false, "unlisted code"},
        {"01", "310", "000", "3.1.91.13.10", true, true, true, false, "intra-budget retirement"},
        {"01", "310", "000", "3.1.91.92.06", false, false, true, false, "3.1.91.92.06 retirement only"},
        {"01", "310", "000", "3.3.90.59.00", true, true, false, true, "3.3.90.59.00 pension"},
        {"01", "310", "000", "3.3.90.59.01", true, true, false, false, "3.3.90.59.01 is not listed"},
        {"01", "310", "000", "3.1.90.94.03", true, true, true, false, "3.1.90.94.03 retirement"},
        {"01", "310", "000", "3.1.90.94.13", true, true, false, true, "3.1.90.94.13 pension"},
        // the deductions also need S
        {"02", "310", "000", "3.1.90.01.01", false, false, false, false, "retirement of source 02"},
        {"01", "311", "000", "3.1.90.03.01", false, false, false, false, "pension of group 311"},
    };
    for (const auto& c : cases) {
        // The same row goes through the four predicates. EXPECT lets the remaining checks run
        // after a failure, so a wrong rule shows its effect on all four at once.
        const Quadro3Fonte r = fonte(c);
        EXPECT_EQ(filtroDotacao(r), c.f1) << "F1: " << c.why;
        EXPECT_EQ(filtroDespesa(r), c.f2) << "F2: " << c.why;
        EXPECT_EQ(filtroAposentadoria(r), c.f3) << "F3: " << c.why;
        EXPECT_EQ(filtroPensao(r), c.f4) << "F4: " << c.why;
    }
}

TEST(Quadro5Filters, SourceSelectionExcludes370OnlyWhenAsked)
{
    // An ordinary expense of source 01, so group 370 is the only thing the flag can act on.
    const Quadro3Fonte r370{QStringLiteral("01"), QStringLiteral("370"), QStringLiteral("000"),
                            QStringLiteral("3.3.90.39.00")};
    // With the flag off the group is accepted, in line with the table above, where retirement and
    // pensions of group 370 are deducted.
    EXPECT_TRUE(selecaoFontes(r370, false));
    // With the flag on the same row is refused, in line with the table, where this very row is
    // neither appropriation nor expenditure.
    EXPECT_FALSE(selecaoFontes(r370, true));
}

}  // namespace
