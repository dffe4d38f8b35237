// The stored layouts of one report: which default prints, the manager's actions with
// their questions and refusals, the import of a dropped file, another program's rows
// beside ours, and a failed write that leaves the table as it was. No journal rows:
// these tests store layouts, not amounts.
#include "TempDatabase.h"

#include "layouts/LayoutStore.h"
#include "layouts/ManagerActions.h"
#include "suitedb/SuiteDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>

using namespace velmora;
using namespace velmora::layouts;

namespace {

// The -1 in the last field is only a starting value: store() copies this key and replaces db with
// its own argument. The mixed case matters too, since NewRowsGetTheirCodeKeyAndEntity expects both
// names to be stored in capitals.
const LayoutKey kKey{QStringLiteral("dmQuadroSaude1"), QStringLiteral("ppRelatorio"), -1};

// Builds a template with one text element, "lbl", in the page header. The text is the layout's
// fingerprint: textOf reads it back from the stored bytes, so a test can tell which layout it got.
report::Template layoutNamed(const QString& text)
{
    report::Template t;
    t.name = QStringLiteral("Teste");
    t.pageHeader.add(report::Element::makeText(QStringLiteral("lbl"), {0, 0, 50, 0}, text));
    return t;
}

// A template of the suite's own report designer: any bytes without our format's tag.
const QByteArray kAlheio("TPF0\x0bTppReport\x0bppRelatorio\x00\x01", 28);

// The element is dereferenced without a check, so pass only bytes that came from layoutNamed.
// kAlheio has no "lbl" and is not in our format.
QString textOf(const QByteArray& bytes)
{
    return readLayout(bytes).findElement(QStringLiteral("lbl"))->text;
}

// Answers the manager's questions from a script and records what it was told.
struct Script : Dialogos {
    // Used from the front, one entry per question. Entries left over from one action stay for the
    // next, so tests assign the whole queue before a step that depends on it.
    std::deque<bool> respostas;
    std::deque<std::optional<QString>> textos;
    // Unlike the two queues, the three optionals below are not consumed: they give the same answer
    // until a test assigns another.
    std::optional<QString> salvar;
    std::optional<QString> abrir;
    std::optional<report::Template> desenho;
    QStringList perguntas;
    QStringList mensagens;  // "caption|text"
    QStringList erros;

    // An empty queue answers No, so an unexpected question never confirms anything. With respostas
    // = {true}, the first question gets Yes and a second one gets No.
    bool pergunta(const QString& texto, const QString& titulo) override
    {
        perguntas << titulo + QLatin1Char('|') + texto;
        const bool r = respostas.empty() ? false : respostas.front();
        if (!respostas.empty())
            respostas.pop_front();
        return r;
    }
    // An empty queue returns nullopt, which stands for the user cancelling. This differs from a
    // queued blank string, which is an answer the manager has to judge.
    std::optional<QString> pedeTexto(const QString& p, const QString& titulo, const QString&) override
    {
        perguntas << titulo + QLatin1Char('|') + p;
        if (textos.empty())
            return std::nullopt;
        auto r = textos.front();
        textos.pop_front();
        return r;
    }
    void mensagem(const QString& texto, const QString& titulo, Icone) override
    {
        mensagens << titulo + QLatin1Char('|') + texto;
    }
    // The proposed name is recorded under the made-up caption "salvar", so a test can check the
    // proposal apart from the path that is returned.
    std::optional<QString> arquivoParaSalvar(const QString& proposto) override
    {
        perguntas << QStringLiteral("salvar|") + proposto;
        return salvar;
    }
    std::optional<QString> arquivoParaAbrir() override { return abrir; }
    std::optional<report::Template> desenha(const report::Template&) override { return desenho; }
    void erro(std::exception_ptr e) override
    {
        // An exception_ptr gives no access to its message, so it has to be thrown again to be
        // read. Anything not derived from std::exception would leave this method uncaught.
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            erros << QString::fromUtf8(x.what());
        }
    }
};

// The tests share one database, created once for the suite, and SetUp empties the layout table
// before each of them. Each test therefore builds its own rows and must not count on those of
// another.
class LayoutStoreDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = new velmora::testing::TempDatabase(QStringLiteral("layouts"));
        suitedb::SchemaOptions shared;
        shared.sharedDatabase = true;
        suitedb::applySchema(db_->att(), shared);
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override { db_->att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS")); }

    // Stores with different db values work on the same table through the same connection, which
    // lets a test check that one entity does not see the other's rows.
    LayoutStore store(int db = -1)
    {
        LayoutKey key = kKey;
        key.db = db;
        return LayoutStore(db_->att(), key);
    }
    static inline velmora::testing::TempDatabase* db_ = nullptr;
};

// Returns an empty folder below the test directory. Removing it first matters because tests check
// that files are absent, and a leftover from an earlier run would give a false result.
QString folder(const QString& name)
{
    QDir dir(velmora::testing::testTmpDir() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// A failed ASSERT returns only from this helper, not from the calling test. The QFile closes when
// it goes out of scope, so the bytes are on disk before the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Which stored layout prints: none, one, several (the chooser decides, among ours only),
// after "Original"; another program's default is never one of them, and is named.
TEST_F(LayoutStoreDb, DefaultLayoutToPrintWith)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> rows;  // name, default
        std::vector<const char*> alheios;                // another program's rows, marked default
        bool original;                                   // "Original" answered Yes first
        int chooserCalls;
        const char* printed;  // nullptr: the built-in layout
    };
    // For example, "the chooser sees ours only" stores A, B and the foreign RB, all marked
    // default. The chooser is called once with A and B, picks index 1, and B prints, while RB is
    // only reported in alheios.
    const Case cases[] = {
        {"none stored", {}, {}, false, 0, nullptr},
        {"one default, one other", {{"A", true}, {"B", false}}, {}, false, 0, "A"},
        {"two defaults: the chooser's pick", {{"A", true}, {"B", true}}, {}, false, 1, "B"},
        {"after Original no default", {{"A", true}, {"B", true}}, {}, true, 0, nullptr},
        {"another program's default alone: the built-in layout", {}, {"RB"}, false, 0, nullptr},
        {"another program's default beside ours: ours", {{"A", true}}, {"RB", "RB 2"}, false, 0, "A"},
        {"the chooser sees ours only", {{"A", true}, {"B", true}}, {"RB"}, false, 1, "B"},
        {"after Original another program's mark stays", {{"A", true}}, {"RB"}, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once for the whole test, not per case, so the loop calls it
        // again. Without it, rows of earlier cases would add to the defaults of later ones.
        SetUp();
        LayoutStore s = store();
        for (const auto& [nome, padrao] : c.rows)
            s.insert(QString::fromLatin1(nome), layoutNamed(QString::fromLatin1(nome)).save(), padrao);
        QStringList alheios;
        for (const char* nome : c.alheios) {
            // The names are collected in insertion order and compared as a list with
            // padrao.alheios below, so the table must give them in the order the loader reports
            // them.
            s.insert(QString::fromLatin1(nome), kAlheio, true);
            alheios << QString::fromLatin1(nome);
        }
        // "Original" runs through a manager on the same store before the default is loaded, so its
        // effect is seen through the table. It takes the mark from our rows, yet the last case
        // still expects RB to be reported.
        if (c.original) {
            Script script;
            script.respostas = {true};
            Gerenciador g(s, layoutNamed(QStringLiteral("orig")), script);
            g.original();
            EXPECT_EQ(script.mensagens,
                      QStringList{QStringLiteral("Atenção|Layout Padrão Restaurado Com Sucesso! será Necessário "
                                                 "Fechar a Tela Anterior...")});
        }
        int calls = 0;
        const LayoutPadrao padrao = carregarLayoutPadrao(s, [&](const std::vector<LayoutRow>& rows) {
            ++calls;
            for (const LayoutRow& r : rows)
                EXPECT_FALSE(r.alheio) << r.nome.toStdString();
            // The chooser returns an index into the rows it was given: two rows give 1, which is
            // "B". An empty list would wrap around, but the table expects a call only where two of
            // our rows are defaults.
            return std::size_t(rows.size() - 1);  // the last by name
        });
        // Zero calls matter as much as one: a single default of ours has to print without a
        // question.
        EXPECT_EQ(calls, c.chooserCalls);
        // A failed ASSERT ends the whole test, so the remaining cases would not run. SCOPED_TRACE
        // names the case that failed.
        ASSERT_EQ(padrao.linha.has_value(), c.printed != nullptr);
        if (padrao.linha)
            EXPECT_EQ(textOf(padrao.linha->layout), QString::fromLatin1(c.printed));
        // The foreign names are reported whether or not one of our layouts prints, so this check
        // stands outside the condition.
        EXPECT_EQ(padrao.alheios, alheios);
    }
    EXPECT_EQ(avisoLayoutsAlheios({QStringLiteral("RB")}),
              QStringLiteral("O layout guardado \"RB\" foi feito por outro programa e não foi usado."));
    EXPECT_EQ(avisoLayoutsAlheios({QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("Os layouts guardados \"A\", \"B\" foram feitos por outro programa e não foram usados."));
    EXPECT_TRUE(avisoLayoutsAlheios({}).isEmpty());
}

// Another program's row is listed and marked; the manager never loads, changes or copies
// it, the import and "Original" leave its mark and bytes alone; only "Excluir" removes it.
TEST_F(LayoutStoreDb, AnotherProgramsLayoutIsListedAndOnlyDeleted)
{
    LayoutStore s = store();
    s.insert(QStringLiteral("Nosso"), layoutNamed(QStringLiteral("nosso")).save(), true);
    s.insert(QStringLiteral("Do designer"), kAlheio, true);
    // Reads the row straight from the table, past LayoutStore, so the check does not depend on how
    // the store itself treats foreign rows.
    const auto stored = [&] {
        return db_->att().queryOne(
            QStringLiteral("SELECT NOME, PADRAO, LAYOUT FROM RB_RELATORIOS WHERE NOME = 'Do designer'"));
    };
    const auto unchanged = [&] {
        const auto row = stored();
        // Keeps the lines below from dereferencing an empty optional. It leaves only this lambda,
        // and the test goes on after it.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->toString(QStringLiteral("PADRAO")), QStringLiteral("S"));
        EXPECT_EQ(std::get<fb::Binary>((*row)[QStringLiteral("LAYOUT")]).bytes, kAlheio);
    };

    Script script;
    Gerenciador g(s, layoutNamed(QStringLiteral("orig")), script);
    ASSERT_EQ(g.linhas().size(), 2u);
    g.seleciona(0);  // "Do designer" comes first by name
    ASSERT_TRUE(g.atual()->alheio);
    EXPECT_FALSE(g.linhas()[1].alheio);
    // EXPECT_THROW would check only the exception's type. The catch is written out to compare the
    // message as well.
    try {
        g.layoutAtual();
        ADD_FAILURE() << "another program's layout was loaded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), textos::recusaAlheio(QStringLiteral("Do designer")));
    }

    // The script holds an answer for whatever these actions could ask. If nothing changes, that is
    // because the manager refused, not because a dialog was cancelled.
    script.desenho = layoutNamed(QStringLiteral("mudou"));
    script.respostas = {true};
    script.textos = {QStringLiteral("outro nome"), QStringLiteral("copia")};
    script.salvar = folder(QStringLiteral("layouts-alheio")) + QStringLiteral("/x.vrl");
    g.alterar();
    g.renomear();
    g.copiar();
    g.salvarEmArquivo();
    g.padrao();
    const QString recusa = QStringLiteral("Atenção|") + textos::recusaAlheio(QStringLiteral("Do designer"));
    // One refusal for each of the five calls. The empty question list then shows that each refusal
    // came before anything was asked.
    EXPECT_EQ(script.mensagens, QStringList(5, recusa));
    EXPECT_TRUE(script.perguntas.isEmpty()) << script.perguntas.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(*script.salvar));
    EXPECT_EQ(g.linhas().size(), 2u);
    unchanged();

    s.insertAsDefault(QStringLiteral("Importado"), layoutNamed(QStringLiteral("imp")).save());
    unchanged();
    s.clearPadrao();
    unchanged();
    // Both marks on our rows are gone by now, while unchanged() has just found "S" on the foreign
    // row. An empty result therefore means defaults() leaves foreign rows out.
    EXPECT_TRUE(s.defaults().empty());

    // "Importado" was added through the store, behind the manager's back, so the list is read
    // again before selecting. "Do designer" still sorts first, ahead of "Importado" and "Nosso".
    g.recarrega();
    g.seleciona(0);
    script.respostas = {true};
    g.excluir();
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(g.linhas().size(), 2u);  // "Importado" and "Nosso"
    EXPECT_TRUE(script.erros.isEmpty()) << script.erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LayoutStoreDb, NewRowsGetTheirCodeKeyAndEntity)
{
    LayoutStore s1 = store(1);
    LayoutStore s2 = store(2);
    s1.insert(QStringLiteral("da entidade 1"), layoutNamed(QStringLiteral("x")).save());
    s2.insert(QStringLiteral("da entidade 2"), layoutNamed(QStringLiteral("y")).save());
    const auto rows = s1.rows();
    ASSERT_EQ(rows.size(), 1u);  // the other entity's row is not listed
    EXPECT_EQ(rows[0].nome, QStringLiteral("da entidade 1"));
    EXPECT_GT(rows[0].pk, 0);  // the placeholder was replaced
    // The codes run on across entities: if entity 1's row got 5, entity 2's row must get 6,
    // although neither store lists the other's row.
    EXPECT_EQ(s2.rows().at(0).codigo, rows[0].codigo + 1);
    const auto stored = db_->att().queryOne(
        QStringLiteral("SELECT FORMULARIO, COMPONENTE, TIPO, PASTA, DB FROM RB_RELATORIOS WHERE PK_RB_RELATORIOS = ?"),
        {rows[0].pk});
    EXPECT_EQ(stored->toString(QStringLiteral("FORMULARIO")), QStringLiteral("DMQUADROSAUDE1"));
    EXPECT_EQ(stored->toString(QStringLiteral("COMPONENTE")), QStringLiteral("PPRELATORIO"));
    EXPECT_EQ(fb::toInt64((*stored)[QStringLiteral("TIPO")]), 1);
    EXPECT_EQ(fb::toInt64((*stored)[QStringLiteral("DB")]), 1);
}

TEST_F(LayoutStoreDb, ProposedFileNameLosesPunctuation)
{
    // Characters are dropped, not replaced, and spaces are not merged: "1/2" becomes "12", and
    // removing the hyphen from ") - v.2" leaves two spaces before "v2". Accented letters stay.
    EXPECT_EQ(nomeArquivoProposto(QStringLiteral("Quadro 1/2 (cópia) - v.2: \"A*B\" [x]{y}|´z,")),
              QStringLiteral("Quadro 12 cópia  v2 AB xyz.vrl"));
}

// A dropped file is stored once as the only default and renamed; a broken one stays.
TEST_F(LayoutStoreDb, ImportedFileBecomesTheOnlyDefaultOnce)
{
    LayoutStore s = store();
    s.insert(QStringLiteral("antigo"), layoutNamed(QStringLiteral("antigo")).save(), true);
    const QString rtm = folder(QStringLiteral("layouts-rtm"));
    const QString d = folder(QStringLiteral("layouts-d"));
    const QString arquivo = QStringLiteral("QUADROSAUDE1.vrl");
    writeFile(rtm + QLatin1Char('/') + arquivo, layoutNamed(QStringLiteral("novo")).save());

    // The result counts the imported files. Only the first folder holds one here; the broken files
    // below go into the second, so both folders get searched.
    EXPECT_EQ(importarArquivoLayout(s, {rtm, d}, arquivo), 1);
    EXPECT_FALSE(QFile::exists(rtm + QLatin1Char('/') + arquivo));
    EXPECT_TRUE(QFile::exists(rtm + QStringLiteral("/_IMPORTADO_") + arquivo));
    const auto defaults = s.defaults();
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].nome, arquivo);
    EXPECT_EQ(textOf(defaults[0].layout), QStringLiteral("novo"));

    // The first import renamed the file, so neither folder has one under the expected name. The
    // two rows are "antigo" and the imported one.
    EXPECT_EQ(importarArquivoLayout(s, {rtm, d}, arquivo), 0);  // not again
    EXPECT_EQ(s.rows().size(), 2u);

    // Not a layout, and a layout of a newer format: refused, nothing stored, file kept.
    QByteArray newer = layoutNamed(QStringLiteral("n")).save();
    // This relies on save() writing the version with exactly this spelling. If the text were not
    // found, replace would change nothing, the import would accept the file, and EXPECT_THROW
    // below would fail.
    newer.replace("\"version\": 1", "\"version\": 99");
    for (const QByteArray& bad : {QByteArray("{ not json"), newer}) {
        // Opening for writing truncates, so the second broken file replaces the first, which the
        // refused import left in place.
        writeFile(d + QLatin1Char('/') + arquivo, bad);
        EXPECT_THROW(importarArquivoLayout(s, {rtm, d}, arquivo), report::ReportError);
        EXPECT_TRUE(QFile::exists(d + QLatin1Char('/') + arquivo));
        EXPECT_EQ(s.rows().size(), 2u);
        EXPECT_EQ(s.defaults().at(0).nome, arquivo);
    }
}

TEST_F(LayoutStoreDb, FailedWriteRollsBackAndKeepsTheDefault)
{
    LayoutStore s = store();
    s.insert(QStringLiteral("atual"), layoutNamed(QStringLiteral("atual")).save(), true);
    // NOME holds 60 characters: the insert fails after the default marks were cleared.
    EXPECT_THROW(s.insertAsDefault(QString(61, QLatin1Char('x')), layoutNamed(QStringLiteral("y")).save()), fb::Error);
    const auto defaults = s.defaults();
    // The old default can only be back if clearing the marks and inserting the row are undone
    // together. Done as separate writes, the failure would leave no default at all.
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].nome, QStringLiteral("atual"));
}

TEST_F(LayoutStoreDb, ManagerActionsAskAndWrite)
{
    LayoutStore s = store();
    Script script;
    Gerenciador g(s, layoutNamed(QStringLiteral("orig")), script);

    // "Incluir": a blank name is refused and asked again, then stored from the built-in layout.
    script.textos = {QStringLiteral("  "), QStringLiteral("Meu layout")};
    // Takes both queued names: the blank one brings the validation message, the second is stored.
    // The queue is empty afterwards, which the "Copiar" step below relies on.
    g.incluir();
    EXPECT_EQ(script.mensagens, QStringList{QStringLiteral("Validação|Nome de Relatório Inválido")});
    ASSERT_EQ(g.linhas().size(), 1u);
    EXPECT_EQ(g.atual()->nome, QStringLiteral("Meu layout"));
    EXPECT_FALSE(g.atual()->padrao);
    EXPECT_EQ(textOf(g.atual()->layout), QStringLiteral("orig"));
    EXPECT_TRUE(g.editando());

    // "Copiar" cancelled: nothing stored, the cancel message.
    script.mensagens.clear();
    // No name is left in the script, so pedeTexto returns nullopt and the manager sees a cancelled
    // dialog.
    g.copiar();
    EXPECT_EQ(script.mensagens,
              QStringList{QStringLiteral("Atenção|Você clicou em \"Cancelar\". O Relatório não foi Salvo")});
    EXPECT_EQ(g.linhas().size(), 1u);

    // "Alterar": the designer's layout stored after Yes.
    script.desenho = layoutNamed(QStringLiteral("editado"));
    script.respostas = {true};
    g.alterar();
    // The questions pile up over the whole test, so this looks for one entry instead of comparing
    // the list.
    EXPECT_TRUE(script.perguntas.contains(
        QStringLiteral("Salvar alterações|Deseja Salvar as Alterações feitas no Relatório Selecionado?")));
    EXPECT_EQ(textOf(g.atual()->layout), QStringLiteral("editado"));

    // "Salvar em Arquivo" then "Carregar de Arquivo" under another name.
    const QString file = folder(QStringLiteral("layouts-file")) + QStringLiteral("/meu.vrl");
    script.salvar = file;
    g.salvarEmArquivo();
    EXPECT_TRUE(script.perguntas.contains(QStringLiteral("salvar|Meu layout.vrl")));
    script.abrir = file;
    script.textos = {QStringLiteral("Do arquivo")};
    // The file was saved after "Alterar", so the new row must carry "editado" and not the built-in
    // "orig". It also becomes the current row, which the next three actions work on.
    g.carregarDeArquivo();
    ASSERT_EQ(g.linhas().size(), 2u);
    EXPECT_EQ(g.atual()->nome, QStringLiteral("Do arquivo"));
    EXPECT_EQ(textOf(g.atual()->layout), QStringLiteral("editado"));

    // "Padrão", "Renomear", "Excluir".
    g.padrao();
    EXPECT_TRUE(g.atual()->padrao);
    script.textos = {QStringLiteral("Renomeado")};
    g.renomear();
    EXPECT_EQ(g.atual()->nome, QStringLiteral("Renomeado"));
    script.respostas = {true};
    g.excluir();
    ASSERT_EQ(g.linhas().size(), 1u);
    EXPECT_EQ(g.linhas()[0].nome, QStringLiteral("Meu layout"));
    EXPECT_TRUE(script.erros.isEmpty()) << script.erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LayoutStoreDb, SuppliedLayoutIsOnlyCopied)
{
    LayoutStore s = store();
    s.insert(QStringLiteral("Fornecido"), layoutNamed(QStringLiteral("f")).save());
    // Set directly in the table, and before the manager is created, because the manager works from
    // the rows it has read. With this column filled, the row counts as supplied.
    db_->att().execute(QStringLiteral("UPDATE RB_RELATORIOS SET CHAVE_TAVRENA = 7"));
    Script script;
    Gerenciador g(s, layoutNamed(QStringLiteral("orig")), script);
    g.seleciona(0);
    ASSERT_TRUE(g.atual()->fornecido);

    script.desenho = layoutNamed(QStringLiteral("mudou"));
    // Yes is ready for both a change and a deletion, so the unchanged row below is the result of
    // the refusals and not of a No.
    script.respostas = {true, true};
    script.textos = {QStringLiteral("novo nome")};
    g.alterar();
    g.excluir();
    g.renomear();
    EXPECT_EQ(script.mensagens, (QStringList{QStringLiteral("Atenção|") + textos::recusaAlterar(),
                                             QStringLiteral("Atenção|") + textos::recusaExcluir(),
                                             QStringLiteral("Atenção|") + textos::recusaRenomear()}));
    EXPECT_EQ(textos::recusaExcluir(), QStringLiteral("Esse Relatório não Pode ser Excluído\r\nSe Desejar Altera-lo "
                                                      "Clique em \"Opções\" >> \"Copiar\""));
    ASSERT_EQ(g.linhas().size(), 1u);
    EXPECT_EQ(textOf(g.linhas()[0].layout), QStringLiteral("f"));

    g.copiar();  // takes "novo nome" left in the script
    EXPECT_EQ(g.linhas().size(), 2u);
    // The copy becomes the current row and does not inherit the supplied mark, so it can be edited
    // where its source could not.
    EXPECT_FALSE(g.atual()->fornecido);
}
