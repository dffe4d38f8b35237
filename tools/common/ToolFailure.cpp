#include "ToolFailure.h"

#include "data/TrataErros.h"
#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/Firebird.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace velmora::tool {

namespace {

// The server says "-Table unknown" and the name on the next line; the structure
// messages read "Table unknown NAME" / "Column unknown NAME".
std::optional<data::ErroClassificado> structureError(const fb::Error& e)
{
    const bool table = e.hasCode(fb::codes::relationUnknown);
    if (!table && !e.hasCode(fb::codes::fieldUnknown))
        return std::nullopt;
    const QString label = table ? QStringLiteral("Table unknown") : QStringLiteral("Column unknown");
    const QStringList lines = e.message().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].contains(label, Qt::CaseInsensitive)) {
            QString name = lines[i + 1].trimmed();
            while (name.startsWith(QLatin1Char('-')))
                name.remove(0, 1);
            return data::ErroClassificado{data::TipoErro::Outro, label + QLatin1Char(' ') + name.trimmed(), e.code()};
        }
    }
    return std::nullopt;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// The messages the desktop would show for `erro`, each on one line, joined; none
// when the desktop would show nothing.
std::optional<QString> translated(const data::ErroClassificado& erro)
{
    const data::Traducao t = data::AppException(erro, data::ContextoErro{});
    if (t.mensagens.empty())
        return std::nullopt;
    QStringList texts;
    for (const auto& m : t.mensagens)
        texts << oneLine(m.text);
    return texts.join(QLatin1Char(' '));
}

// A backup or restore the engine's gbak gave up on, told in one Portuguese line; its
// English words go to the detail.
std::optional<QString> backupError(const fb::Error& e)
{
    const auto any = [&e](std::initializer_list<std::intptr_t> codes) {
        return std::any_of(codes.begin(), codes.end(), [&e](std::intptr_t c) { return e.hasCode(c); });
    };
    if (!std::any_of(e.codes().begin(), e.codes().end(),
                     [](std::intptr_t c) { return c >= fb::codes::gbakFirst && c <= fb::codes::gbakLast; }))
        return std::nullopt;
    if (any({fb::codes::gbakOpenBackup, fb::codes::gbakOpenError}))
        return QStringLiteral("O Firebird não conseguiu abrir o arquivo de backup: confira o caminho, a pasta e as "
                              "permissões (um servidor usa a conta dele).");
    if (any({fb::codes::gbakUnexpEof, fb::codes::gbakCorrupt, fb::codes::gbakInvalidData}))
        return QStringLiteral("O arquivo não é um backup do Firebird ou está danificado: restaure de outro backup.");
    if (any({fb::codes::gbakReadError, fb::codes::gbakWriteError}))
        return QStringLiteral("O Firebird não conseguiu ler ou gravar o backup: confira o espaço em disco e as "
                              "permissões da pasta.");
    if (e.hasCode(fb::codes::gbakDbExists))
        return QStringLiteral("O banco de dados a restaurar já existe: escolha outro nome ou peça a substituição.");
    return QStringLiteral("O Firebird não concluiu o backup ou a restauração; o arquivo pode não ser um backup "
                          "válido (--detalhes mostra o motivo).");
}

}  // namespace

ExitStatus exitStatus(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Connection:
        return BaseNaoEncontrada;
    case ErrorCategory::Access:
        return AcessoNegado;
    case ErrorCategory::MissingObject:
    case ErrorCategory::Database:
        return ErroBancoDados;
    case ErrorCategory::Conversion:
    case ErrorCategory::InvalidInput:
        return ArgumentosInvalidos;
    case ErrorCategory::Refused:
        return QuadroRecusado;
    case ErrorCategory::Session:
        return SessaoRecusada;
    case ErrorCategory::Unauthorized:
        return PublicacaoNaoAutorizada;
    case ErrorCategory::Output:
        return FalhaGravacao;
    case ErrorCategory::Internal:
        break;
    }
    return ErroInesperado;
}

Failure translateError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const fb::Error& e) {
        const ExitStatus status = exitStatus(e.category());
        if (const auto line = backupError(e))
            return {FalhaGravacao, *line, oneLine(e.message())};
        // Failures the Firebird layer already told in one line of its own.
        if (!e.detail().isEmpty())
            return {status, oneLine(e.message()), oneLine(e.detail())};
        QString line = translated(structureError(e).value_or(data::classificaErro(e))).value_or(QString());
        if (line.isEmpty())
            line = oneLine(e.message());
        return {status, line.trimmed(), oneLine(e.message())};
    } catch (const Error& e) {
        const ExitStatus status = exitStatus(e.category());
        if (status != ErroInesperado && status != ErroBancoDados)
            return {status, oneLine(e.message()), oneLine(e.detail())};
        return {status, translated(data::classificaErro(e)).value_or(oneLine(e.message()))};
    } catch (const std::exception& e) {
        return {ErroInesperado, translated(data::classificaErro(e)).value_or(oneLine(QString::fromUtf8(e.what())))};
    } catch (...) {
        return {ErroInesperado, QStringLiteral("Erro inesperado.")};
    }
}

}  // namespace velmora::tool
