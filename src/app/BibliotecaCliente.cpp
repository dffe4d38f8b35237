#include "app/BibliotecaCliente.h"

#include "platform/firebird/Firebird.h"

namespace velmora::app {

QString mensagemBibliotecaAusente(const QString& arquivo)
{
    const QString quebra = QStringLiteral("\r");
    return QStringLiteral("Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (")
           + arquivo + QStringLiteral(") !!! ") + quebra + quebra + QStringLiteral("SOLUÇÃO:") + quebra
           + QStringLiteral("Faça atualização do sistema utilizando o atualizador automático e marque a opção ")
           + QStringLiteral("\"Biblioteca para Conexão Nova\"") + QStringLiteral(" .") + quebra + quebra
           + QStringLiteral("O Sistema será finalizado.");
}

VerificacaoBiblioteca verificaBibliotecaCliente()
{
    VerificacaoBiblioteca r;
    r.disponivel = fb::clientLibraryAvailable(&r.detalhe);
    if (!r.disponivel) {
        r.titulo = tituloBibliotecaAusente();
        r.mensagem = mensagemBibliotecaAusente(arquivoBibliotecaCliente());
    }
    return r;
}

}  // namespace velmora::app
