#pragma once
// What a builder needs to know: the period and the money unit. Dates reach the SQL
// only as bound parameters.

#include "statements/EntityFilter.h"

#include <QDate>

namespace velmora::statements {

// How the builders read the journal: one scan grouped as their rows need (the
// default), or the literal stage queries of the original Parts, kept as the reference
// that the one-scan path is checked against.
enum class JournalPath { OneScan, Literal };

struct QuadroParams {
    QDate dataInicio;
    QDate dataFim;    // journal entries up to this day count
    int divisor = 1;  // 1 (R$ 1) or 1000 (R$ 1000)
    // RECTAB.CODRENUMERO could be brought up to date; when not, Quadro 1's revenue
    // names are joined on the number computed from RECTAB.CODRE instead.
    bool codigosGravados = true;
    JournalPath path = JournalPath::OneScan;
    Entidade entidade;  // the entity of a shared database the statement is of
};

}  // namespace velmora::statements
