// The signature dialog and the desktop's publication question on Qt's offscreen
// platform, over the fixture database of the printed statements (PrintFixture.cpp
// lists the journal rows behind Quadro 1's amounts).

#include "publication/forms/SignatureDialog.h"
#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"
#include "publication/forms/PublishPrompt.h"

#include "ModalWatcher.h"
#include "PrintFixture.h"
#include "TempDatabase.h"
#include "platform/cipher/TextCipher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::publication;
using namespace velmora::statements::printtest;

namespace {

// Each test gets a database of its own, unlike a suite-wide one. The trigger that blocks saving in
// one test and the rights granted in others therefore never reach the next test.
class SignatureForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<velmora::testing::TempDatabase>(QStringLiteral("assinaform"));
        prepareDatabase(att());
        att().execute(QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, EMPRESA, NOME, NOME_CONT, CARGO_CONTADOR, "
                                     "CPF_CONT) VALUES (-1, 1, 'PREFEITURA', 'Maria Contadora', 'Contadora', "
                                     "'987.654.321-00')"));
        // Entity 2 has no accountant columns filled, which gives the dialog test a case where the
        // role has nothing to suggest.
        att().execute(QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, EMPRESA, NOME) VALUES (-1, 2, 'CÂMARA')"));
    }
    fb::Attachment& att() { return db_->att(); }
    // The desktop's publication of company 1 of 2025 by ANA, on this database.
    PublicacaoDesktop contextFor(const QByteArray& chave)
    {
        // The context holds a pointer to the fixture's attachment, so it must not be used after
        // db_ is gone. The tests change its login and its checks afterwards.
        return {&att(), {QStringLiteral("2025"), QStringLiteral("1"), -1}, QStringLiteral("ANA"), chave, false, {}};
    }
    // Reads through a new store into a new table, so it shows what reached the database and not
    // what the dialog holds. The result is empty when the entity has no record.
    std::optional<EntidadeSignatures> stored(const QString& entidade)
    {
        XmlStore store(att());
        ds::MemTable t;
        loadSignatures(store, t, kSignatureDocument);
        return entidadeSignatures(t, entidade);
    }

    std::unique_ptr<velmora::testing::TempDatabase> db_;
};

TEST_F(SignatureForms, DialogSuggestsRestoresAndSaves)
{
    // No entity is passed in, so the dialog opens on the first item of the list, which the checks
    // below find to be entity 0.
    SignatureDialog dialog(att(), QString(), {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Definições de Assinaturas para os Relatórios"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("PnTitulo"))->text(),
              QStringLiteral("   DEFINIÇÕES DE ASSINATURAS PARA RELATÓRIOS"));
    QComboBox* entidades = dialog.entidades();
    // Two rows in TABEMPRESA plus the consolidated item make three.
    ASSERT_EQ(entidades->count(), 3);
    EXPECT_EQ(entidades->itemText(0), QStringLiteral("0 - CONSOLIDADO"));
    EXPECT_EQ(entidades->itemText(2), QStringLiteral("2 - CÂMARA"));
    EXPECT_EQ(dialog.codEmpresa(), QStringLiteral("0"));
    const auto& esq = dialog.lado(Esquerda);
    EXPECT_TRUE(esq.mostra->isChecked());
    // The empty choice at index 0 and five roles; the index is also the number saved as tipo.
    EXPECT_EQ(esq.tipo->count(), 6);
    EXPECT_EQ(esq.tipo->itemText(5), QStringLiteral("SECRETÁRIO DE FINANÇAS"));

    // The entity is chosen before the role, because the suggestion is looked up for the entity on
    // display.
    entidades->setCurrentIndex(1);
    EXPECT_EQ(dialog.codEmpresa(), QStringLiteral("1"));
    esq.tipo->setCurrentIndex(2);  // CONTADOR
    // The database holds "Maria Contadora" in mixed case; the dialog shows it in capitals, and it
    // is saved that way too.
    EXPECT_EQ(esq.nome->text(), QStringLiteral("MARIA CONTADORA"));
    EXPECT_EQ(esq.cargo->text(), QStringLiteral("CONTADORA"));
    EXPECT_EQ(esq.cpf->text(), QStringLiteral("987.654.321-00"));
    // Blocks start ticked, so only an unticked one can prove that the flag is saved.
    dialog.lado(Centro).mostra->setChecked(false);

    // The watcher must exist before confirma is called, since the success message is modal and
    // would otherwise hold the test. It also records the text of the message.
    velmora::testing::ModalWatcher watcher;
    ASSERT_TRUE(dialog.confirma());
    EXPECT_EQ(watcher.messageTexts, QStringList{QStringLiteral("Salvo com Sucesso!")});
    const auto saved = stored(QStringLiteral("1"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->blocos[Esquerda].nome, QStringLiteral("MARIA CONTADORA"));
    EXPECT_EQ(saved->blocos[Esquerda].tipo, 2);
    EXPECT_FALSE(saved->blocos[Centro].mostra);

    // The empty role puts back what is stored for the side.
    esq.nome->setText(QStringLiteral("OUTRA"));
    esq.tipo->setCurrentIndex(0);
    // The name typed above was never saved, so it is dropped in favour of the stored one.
    EXPECT_EQ(esq.nome->text(), QStringLiteral("MARIA CONTADORA"));

    // An entity with nothing stored shows every block ticked and empty.
    entidades->setCurrentIndex(2);
    // The centre was unticked for entity 1. Finding it ticked here shows that the state of one
    // entity is not carried over to the next.
    EXPECT_TRUE(dialog.lado(Centro).mostra->isChecked());
    EXPECT_TRUE(esq.nome->text().isEmpty());
    EXPECT_EQ(esq.tipo->currentIndex(), 0);
    // The entity without a TABEMPRESA contador suggests nothing and keeps the edits.
    esq.tipo->setCurrentIndex(2);
    EXPECT_TRUE(esq.nome->text().isEmpty());

    // Leaves a picture of the dialog in the test folder to be looked at by eye; no check depends
    // on it.
    dialog.grab().save(velmora::testing::testTmpDir() + QStringLiteral("/signature-dialog.png"));
}

TEST_F(SignatureForms, FailedSaveIsReportedNotCalledSuccess)
{
    // The exception has to exist before the trigger that names it can be created.
    att().execute(QStringLiteral("CREATE EXCEPTION E_SEM_XML 'gravação recusada'"));
    // Every insert or update on XMLFORFILES now raises an error, so the save fails inside the
    // database after the dialog has done its own work.
    att().execute(QStringLiteral("CREATE TRIGGER T_SEM_XML FOR XMLFORFILES BEFORE INSERT OR UPDATE AS "
                                 "BEGIN EXCEPTION E_SEM_XML; END"));
    SignatureDialog dialog(att(), QString(), {});
    dialog.lado(Direita).nome->setText(QStringLiteral("NINGUÉM"));
    velmora::testing::ModalWatcher watcher;
    // A failed save must return false and give exactly one message, which is not the success text.
    EXPECT_FALSE(dialog.confirma());
    ASSERT_EQ(watcher.messageTexts.size(), 1);
    EXPECT_NE(watcher.messageTexts.front(), QStringLiteral("Salvo com Sucesso!"));
    EXPECT_TRUE(watcher.messageTexts.front().contains(QStringLiteral("não foram salvas")));
    // The dialog was opened without an entity and stands on entity 0, so that is where a partial
    // save would have shown up.
    EXPECT_FALSE(stored(QStringLiteral("0")).has_value());
}

// The installation and user ANA may publish; the key of the suite's cipher.
QByteArray allowPublication(fb::Attachment& att)
{
    const QByteArray chave = "K3Y9";
    QStringDecoder win1252("windows-1252");
    // The permissions are a string of 25 flags, one letter each. All are N except index 19, the
    // twentieth letter, so the user holds this one right and no other.
    QByteArray permissao(25, 'N');
    permissao[19] = 'S';
    att.execute(QStringLiteral("UPDATE CADCLI SET TRANSP_WEB = 'S'"));
    // CODIGO and PERMISSAO are enciphered with the same key, while LOGIN stays readable. The
    // enciphered bytes are decoded as windows-1252 because the parameters are passed as text.
    att.execute(QStringLiteral("INSERT INTO SENHA (PK_SENHA, CODIGO, LOGIN, PERMISSAO) VALUES (-1, ?, 'ANA', ?)"),
                {QString(win1252.decode(cipher::encipherText("ANA", chave))),
                 QString(win1252.decode(cipher::encipherText(permissao, chave)))});
    // The caller has to pass this same key to contextFor, or the enciphered columns could not be
    // read back.
    return chave;
}

// Quadro 1 of the first quarter, printed nowhere, as the preview leaves it.
bool printFirstQuarter(statements::QuadroReport& modulo)
{
    // The output callback does nothing, so the statement is built without a file or printer. The
    // tests insist on a true result before they offer the module for publication.
    return buildAndPrint(modulo, requestUpTo(kFimMarco),
                         [](const report::PagedDocument&, const report::PdfOptions&) {});
}

TEST_F(SignatureForms, PublicationAsksWithNoAsTheDefault)
{
    const QByteArray chave = allowPublication(att());
    statements::QuadroReport modulo(statements::statementDef(1), db_->params());
    ASSERT_TRUE(printFirstQuarter(modulo));
    const auto pedido =
        statements::publicationRequest(statements::statementDef(1), requestUpTo(kFimMarco, kReferencePeriodT1));
    PublicacaoDesktop contexto = contextFor(chave);
    // Counts the published rows anew on each call; the number comes back as text and is compared
    // with "0" and "1".
    auto rows = [this] {
        return att()
            .queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM TAB_TRANSP_WEB"))
            ->toString(QStringLiteral("N"));
    };

    // No comes first on purpose: it must leave the table empty. After the Yes pass there is a row,
    // and a later No could no longer be checked against 0.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        velmora::testing::ModalWatcher watcher;
        QStringList asked;
        // Returns true for a message box it has closed and false for any other window, which it
        // leaves to the watcher. On the Yes pass the success message comes through here as well
        // and lands in the same list.
        watcher.onModal = [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            asked << box->windowTitle() + QLatin1Char('|') + box->text();
            // Pressing Enter on the question must not publish, so No has to be the default button.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // Closes the box with the answer as its result, without simulating a click.
            box->done(answer);
            return true;
        };
        EXPECT_EQ(publicaComPergunta(modulo, pedido, contexto, nullptr), answer == QMessageBox::Yes);
        QStringList expected{
            QStringLiteral("PUBLICAR WEB ?|Deseja publicar ou republicar esse relatório no Portal da Transparência?")};
        // A publication that went through says so.
        if (answer == QMessageBox::Yes)
            expected << QStringLiteral("Publicação|O relatório foi publicado no Portal da Transparência.");
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(rows(), answer == QMessageBox::Yes ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Without the right nothing is asked.
    velmora::testing::ModalWatcher watcher;
    // allowPublication entered only ANA, so this login lacks the right although the installation
    // may publish.
    contexto.loginSenha = QStringLiteral("OUTRO");
    EXPECT_FALSE(publicaComPergunta(modulo, pedido, contexto, nullptr));
    EXPECT_TRUE(watcher.messageTexts.isEmpty());
}

// The checks come after the right and before the question: when they stop the
// publication nothing is asked nor stored.
TEST_F(SignatureForms, ChecksComeBeforeTheQuestionAndCanStopIt)
{
    const QByteArray chave = allowPublication(att());
    statements::QuadroReport modulo(statements::statementDef(1), db_->params());
    ASSERT_TRUE(printFirstQuarter(modulo));
    const auto pedido =
        statements::publicationRequest(statements::statementDef(1), requestUpTo(kFimMarco, kReferencePeriodT1));
    PublicacaoDesktop contexto = contextFor(chave);
    // The checks refuse on the first pass and agree on the second, with everything else the same.
    for (const bool liberada : {false, true}) {
        SCOPED_TRACE(liberada);
        int conferido = 0;
        // The lambda refers to locals of this loop pass, while contexto outlives them. It is
        // therefore replaced on the next pass, and again after the loop, before the context is
        // used once more.
        contexto.confere = [&](statements::QuadroReport& m, QWidget*) {
            EXPECT_EQ(&m, &modulo);
            ++conferido;
            return liberada;
        };
        velmora::testing::ModalWatcher watcher;
        int perguntas = 0;
        watcher.onModal = [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            ++perguntas;
            // Answering No makes the call return false on both passes, so the number of questions
            // is what tells a stop by the checks from a refusal by the user.
            box->done(QMessageBox::No);
            return true;
        };
        EXPECT_FALSE(publicaComPergunta(modulo, pedido, contexto, nullptr));
        EXPECT_EQ(conferido, 1);
        EXPECT_EQ(perguntas, liberada ? 1 : 0);
    }
    // Without the right the checks do not run either.
    int conferido = 0;
    // These checks would agree if they ran, so a count of 0 can only mean that the missing right
    // ended the call before them.
    contexto.confere = [&](statements::QuadroReport&, QWidget*) { return ++conferido > 0; };
    contexto.loginSenha = QStringLiteral("OUTRO");
    EXPECT_FALSE(publicaComPergunta(modulo, pedido, contexto, nullptr));
    EXPECT_EQ(conferido, 0);
}

}  // namespace
