// The exit status of a failure follows its category alone, whatever type carries it.

#include "ToolFailure.h"

#include "data/ReopenableConnection.h"
#include "platform/cli/CommandLine.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;
using namespace velmora::tool;

namespace {

// A template because make_exception_ptr copies its argument by static type: taking a base
// reference would slice a derived error and lose what translateError is meant to recognise.
template <typename E>
Failure failureOf(const E& error)
{
    return translateError(std::make_exception_ptr(error));
}

}  // namespace

TEST(ExitStatus, OneStatusPerCategory)
{
    // Not one to one: MissingObject and Database share a status, as do Conversion and
    // InvalidInput. Only the rows listed are checked, so a new category needs its own row here.
    const struct {
        ErrorCategory category;
        ExitStatus status;
    } table[] = {
        {ErrorCategory::Connection, BaseNaoEncontrada},
        {ErrorCategory::Access, AcessoNegado},
        {ErrorCategory::MissingObject, ErroBancoDados},
        {ErrorCategory::Database, ErroBancoDados},
        {ErrorCategory::Conversion, ArgumentosInvalidos},
        {ErrorCategory::InvalidInput, ArgumentosInvalidos},
        {ErrorCategory::Refused, QuadroRecusado},
        {ErrorCategory::Session, SessaoRecusada},
        {ErrorCategory::Unauthorized, PublicacaoNaoAutorizada},
        {ErrorCategory::Output, FalhaGravacao},
        {ErrorCategory::Internal, ErroInesperado},
    };
    for (const auto& row : table)
        EXPECT_EQ(exitStatus(row.category), row.status) << categoryName(row.category).toStdString();
}

TEST(ExitStatus, RefusalsOfEveryLayerAreErrorsOfTheirCategory)
{
    // The command line, the start-up and the publication right each had a type of their own;
    // their statuses now come from the category they carry.
    const Failure arguments = failureOf(cli::InvalidArguments("Falta o comando (veja --ajuda)"));
    EXPECT_EQ(arguments.status, ArgumentosInvalidos);
    EXPECT_EQ(arguments.line, QStringLiteral("Falta o comando (veja --ajuda)"));

    // The text holds a carriage return between its two sentences. A failure is reported on one
    // line, so a space is expected in its place: "encontrada !!!\rO Sistema" becomes "encontrada
    // !!! O Sistema".
    const Failure start =
        failureOf(data::StartFailure({{QStringLiteral("Erro"),
                                       QStringLiteral("Base de Dados do sistema não encontrada !!!\rO Sistema será "
                                                      "finalizado."),
                                       UserMessage::Icon::Error}}));
    EXPECT_EQ(start.status, BaseNaoEncontrada);
    EXPECT_EQ(start.line, QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."));

    // The plain base type, with no class of its own for this refusal: the category alone has to
    // give the status.
    const Failure publication =
        failureOf(Error(ErrorCategory::Unauthorized, QStringLiteral("Publicação não autorizada: x")));
    EXPECT_EQ(publication.status, PublicacaoNaoAutorizada);
    EXPECT_EQ(publication.line, QStringLiteral("Publicação não autorizada: x"));
    // No detail was set on the error, and none may be made up from its message.
    EXPECT_TRUE(publication.detail.isEmpty());
}

TEST(ExitStatus, FirebirdFailuresKeepTheirWordedLineAndTheEngineWords)
{
    // An amount column of a type that holds no numbers: the line as it is, the catalogue's fact beside it.
    fb::Error column(ErrorCategory::MissingObject,
                     QStringLiteral("A coluna DEBIT da tabela CONDIA_TCE é do tipo VARCHAR."), {});
    // The detail travels apart from the message, so the line must come out unchanged, with the
    // column's fact only in f.detail.
    column.setDetail(QStringLiteral("CONDIA_TCE.DEBIT: VARCHAR"));
    const Failure f = failureOf(column);
    EXPECT_EQ(f.status, ErroBancoDados);
    EXPECT_EQ(f.line, QStringLiteral("A coluna DEBIT da tabela CONDIA_TCE é do tipo VARCHAR."));
    EXPECT_EQ(f.detail, QStringLiteral("CONDIA_TCE.DEBIT: VARCHAR"));
}

TEST(ExitStatus, AnythingElseIsUnexpected)
{
    // A standard exception carries no category, so it falls to the status for unexpected errors.
    EXPECT_EQ(failureOf(std::logic_error("x")).status, ErroInesperado);
    // An int is no std::exception and has no text to show, hence the fixed sentence.
    EXPECT_EQ(translateError(std::make_exception_ptr(42)).line, QStringLiteral("Erro inesperado."));
}
