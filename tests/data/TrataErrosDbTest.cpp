/*
 * Runs the error reader against a real temporary Firebird database. The fixture fills the
 * parameter and lock tables through its own connection; a LeitorConexaoSeparada connects
 * separately from db.params(), and TrataErroBanco uses what it reads to choose the message. The
 * outcome thus depends on the module name, the entity number and the rows the script has
 * committed.
 */
#include "data/TrataErros.h"

#include "platform/firebird/Firebird.h"

#include "TempDatabase.h"

#include <gtest/gtest.h>

using namespace velmora::data;
namespace fb = velmora::fb;

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The parameters of two entities sharing the database (numbers 3 and 4) for the
// accounting module CONTAB, one of another module, and the maintenance lock.
const char* kSchema = R"SQL(
CREATE TABLE CONFIG_VORN (MODULO VARCHAR(20), PARAMETRO VARCHAR(40), VALOR VARCHAR(100), DB INTEGER);
CREATE TABLE CADCLI (CODIGO INTEGER, BLOQBANCO CHAR(1), BLOQNOME VARCHAR(60), BLOQMSG VARCHAR(200));
INSERT INTO CONFIG_VORN VALUES ('CONTAB', 'RECEITA_DETALHE', ' ME ', 3);
INSERT INTO CONFIG_VORN VALUES ('CONTAB', 'CTA_PAG_DESCO', 'S', 3);
INSERT INTO CONFIG_VORN VALUES ('CONTAB', 'RECEITA_DETALHE', 'S', 4);
INSERT INTO CONFIG_VORN VALUES ('CONTAB', 'CTA_PAG_DESCO', 'S', 4);
INSERT INTO CONFIG_VORN VALUES ('OUTRO', 'RECEITA_DETALHE', 'N', 4);
INSERT INTO CADCLI VALUES (1, 'S', 'MARIA', 'Fechamento do mês');
)SQL";

const QString kDetalheText = S("UNQ1_DESCON_DETALHE X_RECEIT_DESCON_DETALHE X_DESCSUB X_SUBORD");
const QString kLocked = S("OPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!");

// gtest builds a new fixture for each test, so the lock removed in one test does not reach
// another.
class LeitorTest : public ::testing::Test {
protected:
    void SetUp() override { fb::executeScript(db.att(), QString::fromUtf8(kSchema)); }
    velmora::testing::TempDatabase db{S("trataerros")};
};

}  // namespace

TEST_F(LeitorTest, ReadsTheEntitysParametersOnItsOwnConnection)
{
    // Both rows read here belong to CONTAB and 3; the blanks around ME are trimmed, and ME makes
    // the detail message appear.
    LeitorConexaoSeparada entity3(db.params(), S("CONTAB"), 3);
    EXPECT_EQ(entity3.parametrosDetalhe(), std::make_pair(S("ME"), S("S")));
    const auto shown3 = TrataErroBanco(kDetalheText, entity3);
    ASSERT_EQ(shown3.size(), 1u);
    EXPECT_TRUE(shown3[0].text.startsWith(S("Violação de Chave Única de Detalhamento")));

    // The N stored for module OUTRO under the same number 4 must not be picked up; S and S lead to
    // the general message.
    LeitorConexaoSeparada entity4(db.params(), S("CONTAB"), 4);
    EXPECT_EQ(entity4.parametrosDetalhe(), std::make_pair(S("S"), S("S")));
    const auto shown4 = TrataErroBanco(kDetalheText, entity4);
    ASSERT_EQ(shown4.size(), 1u);
    EXPECT_EQ(shown4[0].text, S("Ocorreram Problemas...\r") + kDetalheText);

    // A module without parameters reads empty values.
    LeitorConexaoSeparada none(db.params(), S("NENHUM"), 3);
    EXPECT_EQ(none.parametrosDetalhe(), std::make_pair(QString(), QString()));
}

TEST_F(LeitorTest, LockedDatabaseNamesWhoLockedIt)
{
    // CADCLI has no DB column, so the number -1 plays no part in the lock lookup.
    LeitorConexaoSeparada reader(db.params(), S("CONTAB"), -1);
    const auto shown = TrataErroBanco(kLocked, reader);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, S("Erro"));
    EXPECT_TRUE(
        shown[0].text.contains(S("Usuário responsável pelo bloqueio: MARIA\rMensagem do usuário: Fechamento do mês")))
        << shown[0].text.toStdString();

    // The same reader is used again, so the lock has to be read afresh on the next call; with N
    // the original text is shown alone.
    db.att().execute(S("UPDATE CADCLI SET BLOQBANCO = 'N'"));
    const auto unlocked = TrataErroBanco(kLocked, reader);
    ASSERT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(unlocked[0].text, kLocked);
}

TEST_F(LeitorTest, UnreachableDatabaseShowsTheGeneralMessage)
{
    // A copy, so the fixture's own parameters keep the right path. A read that cannot connect must
    // not throw out of TrataErroBanco.
    fb::ConnectParams missing = db.params();
    missing.database = velmora::testing::testTmpDir() + S("/nao-existe.fdb");
    LeitorConexaoSeparada reader(missing, S("CONTAB"), 3);
    for (const QString& text : {kDetalheText, kLocked}) {
        const auto shown = TrataErroBanco(text, reader);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, S("Ocorreram Problemas...\r") + text);
    }
}
