/*
 * Tries to load the Firebird client library and, when that fails, prepares the caption and text
 * for the user. Nothing is shown and the program is not ended here; the caller acts on the
 * returned result.
 */
#include "desktop/ClientLibraryCheck.h"

#include "platform/firebird/Firebird.h"

namespace velmora::desktop {

QString missingClientLibraryMessage(const QString& file)
{
    const QString quebra = QStringLiteral("\r");
    return QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (")
           + file + QStringLiteral(") !!! ") + quebra + quebra + QStringLiteral("SOLUÇÃO:") + quebra
           + QStringLiteral("Faça atualização do sistema utilizando o atualizador automático e marque a opção ")
           + QStringLiteral("\"Biblioteca para Conexão Nova\"") + QStringLiteral(" .") + quebra + quebra
           + QStringLiteral("O Sistema será finalizado.");
}

ClientLibraryCheck checkClientLibrary()
{
    ClientLibraryCheck r;
    // The loader's text goes straight into the result, while title and message are filled only on
    // failure. Callers must test available, not whether a text is empty.
    r.available = fb::clientLibraryAvailable(&r.detail);
    if (!r.available) {
        r.title = missingClientLibraryTitle();
        r.message = missingClientLibraryMessage(clientLibraryFile());
    }
    return r;
}

}  // namespace velmora::desktop
