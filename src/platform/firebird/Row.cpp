#include "platform/firebird/Firebird.h"

namespace velmora::fb {

int Row::indexOf(const QString& column) const
{
    if (!names)
        return -1;
    for (size_t i = 0; i < names->size(); ++i) {
        if ((*names)[i].compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const Value& Row::operator[](const QString& column) const
{
    const int i = indexOf(column);
    if (i < 0 || static_cast<size_t>(i) >= values.size())
        throw Error(QStringLiteral("A coluna %1 não existe no resultado da consulta.").arg(column), {});
    return values[static_cast<size_t>(i)];
}

}  // namespace velmora::fb
