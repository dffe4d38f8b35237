// The pure rules of the upkeep facility: where a database is, what its ODS and the
// server's text mean, and the login kept out of progress lines.

#include "maintenance/Maintenance.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::maintenance;

TEST(ParseLocal, SplitsServerPortAndPath)
{
    struct Caso {
        const char* texto;
        const char* servidor;
        const char* porta;
        const char* banco;
    };
    const Caso casos[] = {
        {"/dados/VORN2025.FDB", "", "3050", "/dados/VORN2025.FDB"},
        {"srv/3050:C:\\dados\\VORN2025.FDB", "srv", "3050", "C:\\dados\\VORN2025.FDB"},
        {"C:\\dados\\VORN2025.FDB", "", "3050", "C:\\dados\\VORN2025.FDB"},
        {"127.0.0.1/3051:/srv/fb/VORN2025.FDB", "127.0.0.1", "3051", "/srv/fb/VORN2025.FDB"},
        {"servidor:/srv/fb/VORN2025.FDB", "servidor", "3050", "/srv/fb/VORN2025.FDB"},
        {" srv / 3052 : /x.fdb ", "srv", "3052", "/x.fdb"},
        // A Linux file name may hold a colon: still a local file.
        {"/dados/a:b.fdb", "", "3050", "/dados/a:b.fdb"},
    };
    for (const Caso& c : casos) {
        const LocalBanco l = parseLocal(QString::fromUtf8(c.texto));
        EXPECT_EQ(l.servidor, QString::fromUtf8(c.servidor)) << c.texto;
        EXPECT_EQ(l.porta, QString::fromUtf8(c.porta)) << c.texto;
        EXPECT_EQ(l.banco, QString::fromUtf8(c.banco)) << c.texto;
    }
    EXPECT_EQ(parseLocal(QStringLiteral("srv:/x.fdb")).textoConexao(), QStringLiteral("srv/3050:/x.fdb"));
    EXPECT_EQ(parseLocal(QStringLiteral("srv:/x.fdb")).hostServico(), QStringLiteral("srv/3050"));
    EXPECT_EQ(parseLocal(QStringLiteral("/x.fdb")).hostServico(), QString());
}

TEST(VersaoOds, NamesKnownStructuresAndKeepsOthers)
{
    EXPECT_EQ(versaoOds(QStringLiteral("12.0"), QStringLiteral("8192")).descricao, QStringLiteral("FireBird 3.0"));
    EXPECT_EQ(versaoOds(QStringLiteral("12.0"), QStringLiteral("8192")).sigla, QStringLiteral("FB30"));
    EXPECT_EQ(versaoOds(QStringLiteral("11.2"), QStringLiteral("4096")).sigla, QStringLiteral("FB25"));
    EXPECT_EQ(versaoOds(QStringLiteral("13.1"), QStringLiteral("8192")).descricao, QStringLiteral("FireBird 5.0"));
    EXPECT_EQ(versaoOds(QStringLiteral("12.0"), QStringLiteral("8192")).descPageSize, QStringLiteral("Pag. 8192"));
    const VersaoBanco outra = versaoOds(QStringLiteral("14.0"), QStringLiteral("16384"));
    EXPECT_EQ(outra.descricao, QStringLiteral("FireBird OSD 14.0"));
    EXPECT_EQ(outra.sigla, QStringLiteral("14.0"));
}

TEST(ClassificaServidor, VersionAndRequiredClient)
{
    const VersaoServidor fb3 =
        classificaServidor(QStringLiteral("LI-V3.0.11.33637 Firebird 3.0"), QStringLiteral("12.0"));
    EXPECT_EQ(fb3.sigla, QStringLiteral("FB30"));
    EXPECT_EQ(fb3.clienteExigido, QString());
    EXPECT_EQ(classificaServidor(QStringLiteral("WI-V2.5.9.27139 Firebird 2.5"), {}).clienteExigido,
              QStringLiteral("2.5.9.27139"));
    EXPECT_EQ(classificaServidor(QStringLiteral("LI-V5.0.1.1469 Firebird 5.0 x"), {}).clienteExigido,
              QStringLiteral("5.0.1.1469"));
    EXPECT_EQ(classificaServidor(QStringLiteral("Firebird 5.0"), {}).clienteExigido, QStringLiteral("5.0.0.0"));
    const VersaoServidor outro = classificaServidor(QStringLiteral("LI-V6.0 Firebird 6.0"), QStringLiteral("14.0"));
    EXPECT_EQ(outro.descricao, QStringLiteral("14.0"));
    EXPECT_EQ(outro.sigla, QStringLiteral("14.0"));
}

TEST(MascaraLogin, HidesEveryGivenNameAndIgnoresBlanks)
{
    EXPECT_EQ(mascaraLogin(QStringLiteral("gbak: SYSDBA restaura; dono VELMORA"),
                           {QStringLiteral("VELMORA"), QStringLiteral("SYSDBA"), QStringLiteral(" ")}),
              QStringLiteral("gbak: ***** restaura; dono *****"));
    EXPECT_EQ(mascaraLogin(QStringLiteral("sem nomes"), {}), QStringLiteral("sem nomes"));
}

// The engine's verbose lines of a restore, as the service hands them over.
TEST(AnalisaRestauracao, CompleteOnlyWhenTheEngineFinishedWithoutErrorAndCountedEveryTable)
{
    const QStringList inicio = {
        QStringLiteral("gbak:opened file /b/copia.fbk "), QStringLiteral("gbak:restoring table DIARIO "),
        QStringLiteral("gbak:restoring data for table OUTRA "), QStringLiteral("gbak:   1 records restored "),
        QStringLiteral("gbak:restoring data for table DIARIO ")};
    const QStringList fim = {QStringLiteral("gbak:   2000 records restored "), QStringLiteral("gbak:creating indexes "),
                             QStringLiteral("gbak:finishing, closing, and going home "),
                             QStringLiteral("gbak:adjusting the ONLINE and FORCED WRITES flags ")};
    struct Caso {
        const char* nome;
        QStringList linhas;
        bool completa;
        QString erro;
    };
    const std::vector<Caso> casos = {
        {"complete", inicio + fim, true, {}},
        {"cut inside a table's data",
         inicio
             + QStringList{QStringLiteral("Done with volume #0, \"/b/metade.fbk\"\tPress return to reopen that file, "
                                          "or type a new\n\tname followed by return to open a different file.  Name: "),
                           QStringLiteral("ERROR: Backup incomplete")},
         false, QStringLiteral("ERROR: Backup incomplete")},
        {"an error line even though the engine went on", inicio + QStringList{QStringLiteral("gbak: ERROR:x")} + fim,
         false, QStringLiteral("ERROR:x")},
        {"a table's data begun and never counted",
         inicio + QStringList{QStringLiteral("gbak:restoring data for table OUTRA2 ")} + fim,
         false,
         {}},
        {"no last step", inicio + fim.mid(0, 2), false, {}},
        {"nothing at all", {}, false, {}},
    };
    for (const Caso& c : casos) {
        const VereditoRestauracao v = analisaRestauracao(c.linhas);
        EXPECT_EQ(v.completa, c.completa) << c.nome;
        EXPECT_EQ(v.erro, c.erro) << c.nome;
    }
    const VereditoRestauracao v = analisaRestauracao(inicio + fim);
    ASSERT_EQ(v.registros.size(), 2u);
    EXPECT_EQ(v.registros[0], std::make_pair(QStringLiteral("OUTRA"), qint64(1)));
    EXPECT_EQ(v.registros[1], std::make_pair(QStringLiteral("DIARIO"), qint64(2000)));
}

TEST(AndamentoServico, CountsTablesAndRowsOfBackupAndRestoreLines)
{
    // The engine's verbose lines as the service sends them: two tables, 2 + 2000 rows.
    const QStringList linhas{
        QStringLiteral("gbak:readied database /dados/VORN2025.FDB for backup"),
        QStringLiteral("gbak:    writing data for table VALORES"),
        QStringLiteral("gbak:2 records written"),
        QStringLiteral("gbak:    restoring data for table DIARIO"),
        QStringLiteral("gbak:   2000 records restored"),
        QStringLiteral("gbak:    writing index RDB$PRIMARY1"),
    };
    AndamentoServico andamento;
    std::vector<bool> comecos;
    for (const QString& linha : linhas)
        comecos.push_back(andamento.le(linha));
    EXPECT_EQ(comecos, (std::vector<bool>{false, true, false, true, false, false}));
    EXPECT_EQ(andamento.tabela.toStdString(), "DIARIO");
    EXPECT_EQ(andamento.tabelas, 2);
    EXPECT_EQ(andamento.registros, 2002);
}
