#pragma once
// Builder inputs that the calling report module sets before every build.

#include <QString>

namespace velmora::statements {

struct QuadroParams {
    QString DataIniSQL;  // 'dd.mm.yyyy' with the apostrophes
    QString DataFimSQL;  // 'dd.mm.yyyy' with the apostrophes
    int Divisor = 1;     // 1 (R$ 1) or 1000 (R$ 1000)
};

}  // namespace velmora::statements
