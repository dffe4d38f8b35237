#pragma once
// Where a database string says the database is: on this computer (a path the embedded
// engine opens) or on a server, with the port the server listens on.

#include <QString>

namespace velmora::fb {

// `servidor` empty: the embedded engine opens `banco`.
struct LocalBanco {
    QString servidor;
    QString porta = QStringLiteral("3050");
    QString banco;

    bool remoto() const { return !servidor.isEmpty(); }
    // The text a connection takes: "servidor/porta:banco", or the path alone.
    QString textoConexao() const;
    // The service manager's host: "servidor/porta", or "" for the embedded engine.
    QString hostServico() const;
};

// "servidor/porta:caminho", "servidor:caminho", a Windows path ("C:\dados\X.FDB"),
// or a local path.
LocalBanco parseLocal(const QString& texto);

}  // namespace velmora::fb
