#pragma once
// Start-up check of the database client library: without it nothing can open a
// database, so the program says so and ends before creating anything else.

#include <QString>

namespace velmora::app {

// The file our database layer loads (the Firebird client library).
inline QString arquivoBibliotecaCliente()
{
    return QStringLiteral("libfbclient.so.2");
}

struct VerificacaoBiblioteca {
    bool disponivel = false;
    QString titulo;    // message box caption, set only when not available
    QString mensagem;  // message box text, set only when not available
    QString detalhe;   // the loader's own text, for the log (never needed by the user)
};

// Caption of the message box when the library is missing.
inline QString tituloBibliotecaAusente()
{
    return QStringLiteral("Erro na Base de Dados");
}

// The user's message naming `arquivo`; line breaks are single carriage returns.
QString mensagemBibliotecaAusente(const QString& arquivo);

// Tries to load the client library.
VerificacaoBiblioteca verificaBibliotecaCliente();

}  // namespace velmora::app
