/*
 * Turns an error category into the short Portuguese word used for it, with one switch and a common
 * fallback after it.
 */
#include "platform/error/Error.h"

namespace velmora {

QString categoryName(ErrorCategory category)
{
    // There is no default label, so a compiler that checks enum switches can point out a category
    // added without a name.
    switch (category) {
    case ErrorCategory::Connection:
        return QStringLiteral("conexão");
    case ErrorCategory::Access:
        return QStringLiteral("acesso");
    case ErrorCategory::MissingObject:
        return QStringLiteral("estrutura do banco");
    case ErrorCategory::Database:
        return QStringLiteral("banco de dados");
    case ErrorCategory::Conversion:
        return QStringLiteral("conversão");
    case ErrorCategory::InvalidInput:
        return QStringLiteral("dado inválido");
    case ErrorCategory::Refused:
        return QStringLiteral("quadro recusado");
    case ErrorCategory::Session:
        return QStringLiteral("sessão");
    case ErrorCategory::Unauthorized:
        return QStringLiteral("não autorizado");
    case ErrorCategory::Output:
        return QStringLiteral("gravação");
    // Internal leaves the switch and shares the last return with a value outside the enum.
    case ErrorCategory::Internal:
        break;
    }
    return QStringLiteral("interno");
}

}  // namespace velmora
