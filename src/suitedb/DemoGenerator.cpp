#include "suitedb/DemoGenerator.h"

#include "platform/cipher/TextCipher.h"
#include "platform/firebird/Firebird.h"
#include "suitedb/DemoData.h"
#include "suitedb/DemoJournal.h"

#include "BatchInserter.h"
#include "DemoLogo.h"

#include <QFileInfo>
#include <QLocale>

#include <optional>
#include <stdexcept>

namespace velmora::suitedb {

using detail::AppropriationSpec;
using detail::Commitment;
using detail::Entry;
using detail::JournalPlanner;
using detail::Posting;

namespace {

// Rows per EXECUTE BLOCK call. A block holds at most 255 statements; measured on
// this engine, about 32 rows per call costs the least time per row.
constexpr int kJournalRowsPerCall = 32;
constexpr int kCommitmentRowsPerCall = 32;
// Entity number of the demo municipality in a shared database.
constexpr int kDemoDb = 1;

const char* const kJournalIndexes[] = {"IX_CONDIA_TCE_BALCO", "IX_CONDIA_TCE_DATAE", "IX_CONDIA_TCE_CODRE"};

fb::Value text(const QString& s)
{
    if (s.isEmpty())
        return fb::Value{};
    return fb::Value{s};
}

fb::Value money(qint64 cents)
{
    return fb::Value{fb::Decimal{cents, -2}};
}

fb::Value optionalInt(int v)
{
    return v == 0 ? fb::Value{} : fb::Value{static_cast<std::int32_t>(v)};
}

fb::Value optionalBigint(qint64 v)
{
    return v == 0 ? fb::Value{} : fb::Value{static_cast<std::int64_t>(v)};
}

// Check digits of Brazilian tax numbers (CNPJ and CPF): weighted sums mod 11.
QString withCheckDigits(const QString& base, const std::vector<int>& firstWeights)
{
    QString digits = base;
    for (int round = 0; round < 2; ++round) {
        std::vector<int> weights = firstWeights;
        if (round == 1)
            weights.insert(weights.begin(), weights.front() + 1);
        int sum = 0;
        for (int i = 0; i < digits.size(); ++i)
            sum += digits.at(i).digitValue() * weights.at(static_cast<size_t>(i));
        const int rest = sum % 11;
        digits += QString::number(rest < 2 ? 0 : 11 - rest);
    }
    return digits;
}

QString cnpj(const QString& twelveDigits)
{
    const QString d = withCheckDigits(twelveDigits, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') + d.mid(8, 4)
           + QLatin1Char('-') + d.mid(12, 2);
}

QString cpf(const QString& nineDigits)
{
    const QString d = withCheckDigits(nineDigits, {10, 9, 8, 7, 6, 5, 4, 3, 2});
    return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
}

// Bytes a character-form text may hold and still come back unchanged: no NUL, none
// of 0x80-0x9F (where WIN1252 and Latin-1 read differently), and no blank or line
// break at either end, where a reader might trim.
bool storableByte(unsigned char b, bool atEdge)
{
    if (b == 0 || (b >= 0x80 && b < 0xA0))
        return false;
    return !(atEdge && (b == 0x20 || (b >= 0x09 && b <= 0x0D)));
}

bool storableCharForm(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (!storableByte(static_cast<unsigned char>(bytes.at(i)), i == 0 || i == bytes.size() - 1))
            return false;
    return true;
}

// A login whose enciphered code is storable: the asked one, else with a digit appended.
QString storableLogin(const QString& login, const QByteArray& key)
{
    for (int n = 0; n < 100; ++n) {
        const QString candidate = n == 0 ? login : login + QString::number(n);
        if (storableCharForm(cipher::encipherText(candidate.toLatin1(), key)))
            return candidate;
    }
    throw std::invalid_argument("Não foi possível cifrar o usuário de demonstração com a chave informada.");
}

// A permission text with `right20` at position 20 (publication to the portal) and
// the other rights chosen among S and N so that the enciphered text is storable.
QByteArray storablePermission(char right20, char preferred, const QByteArray& key)
{
    const QByteArray choices = QByteArray(1, preferred) + (preferred == 'S' ? "NXA" : "SXA");
    for (int length = 64; length < 200; ++length) {
        QByteArray plain(length, preferred);
        bool ok = true;
        for (int p = 1; p <= length && ok; ++p) {
            const int i = length - p + 1;  // position after the reversal
            const auto mask =
                static_cast<unsigned char>((static_cast<unsigned char>(key.at(i % key.size())) + i) & 0xFF);
            const QByteArray options = p == 20 ? QByteArray(1, right20) : choices;
            ok = false;
            for (char c : options) {
                const auto b = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ mask);
                if (storableByte(b, i == 1 || i == length)) {
                    plain[p - 1] = c;
                    ok = true;
                    break;
                }
            }
        }
        if (ok && storableCharForm(cipher::encipherText(plain, key)))
            return plain;
    }
    throw std::invalid_argument("Não foi possível cifrar as permissões de demonstração com a chave informada.");
}

class DemoWriter {
public:
    DemoWriter(fb::Attachment& attachment, const DemoOptions& options, const DemoProgress& progress)
        : att_(attachment), options_(options), progress_(progress)
    {}

    void run();

private:
    // INSERT with the DB column added on a shared database.
    void insert(fb::Transaction& tr, const QString& table, QStringList columns, fb::Params values);

    void writeCodeTables(fb::Transaction& tr);
    void writeRevenues(fb::Transaction& tr, const JournalPlanner& plan);
    void writeAppropriations(fb::Transaction& tr, const JournalPlanner& plan);
    void writeEntity(fb::Transaction& tr);
    void writeUsers(fb::Transaction& tr);
    void writeJournal(fb::Transaction& tr, JournalPlanner& plan);

    fb::Attachment& att_;
    const DemoOptions& options_;
    const DemoProgress& progress_;
    bool shared_ = false;
};

void DemoWriter::insert(fb::Transaction& tr, const QString& table, QStringList columns, fb::Params values)
{
    if (shared_) {
        columns << QStringLiteral("DB");
        values.add(static_cast<std::int32_t>(kDemoDb));
    }
    QStringList markers;
    for (qsizetype i = 0; i < columns.size(); ++i)
        markers << QStringLiteral("?");
    tr.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                   + QStringLiteral(") VALUES (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
               values);
}

void DemoWriter::writeCodeTables(fb::Transaction& tr)
{
    for (const detail::CodeName& f : detail::sourceGroups())
        tr.execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES (?, ?)"), {f.code, f.name});
    for (const detail::ApplicationCode& v : detail::applicationCodes())
        tr.execute(QStringLiteral("INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) VALUES (?, ?, ?)"),
                   {v.vingrupo, v.vincodigo, v.name});
    for (const detail::Subfunction& s : detail::subfunctions())
        tr.execute(QStringLiteral("INSERT INTO TABSUBFUNCAO (SUBFUNCAO, FUNCAO, NOME) VALUES (?, ?, ?)"),
                   {s.code, s.funcao, s.name});
    for (const detail::CodeName& c : detail::classifications())
        tr.execute(QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME) VALUES (?, ?)"), {c.code, c.name});
}

void DemoWriter::writeRevenues(fb::Transaction& tr, const JournalPlanner& plan)
{
    for (const detail::RevenueItem& r : detail::revenueSpecs()) {
        if (r.name.isEmpty())
            continue;  // deliberately without a name
        const detail::Destination& d = r.destinations.front();
        insert(tr, QStringLiteral("RECTAB"),
               {QStringLiteral("PK_RECTAB"), QStringLiteral("CODRE"), QStringLiteral("CODRENUMERO"),
                QStringLiteral("NOMRE"), QStringLiteral("FONGRUPO"), QStringLiteral("VINGRUPO"),
                QStringLiteral("VINCODIGO"), QStringLiteral("PREVISAO")},
               {static_cast<std::int64_t>(-1), detail::formattedRevenueCode(r.code), r.code + QStringLiteral("0000"),
                r.name.left(60), d.fonte, d.vingrupo, d.vincodigo, money(plan.forecastOf(r.code))});
    }
}

void DemoWriter::writeAppropriations(fb::Transaction& tr, const JournalPlanner& plan)
{
    for (const AppropriationSpec& a : detail::appropriationSpecs()) {
        const bool health = a.funcao == QLatin1String("10");
        insert(tr, QStringLiteral("DESDIS"),
               {QStringLiteral("PK_DESDIS"), QStringLiteral("FICHA"), QStringLiteral("ORGAO"),
                QStringLiteral("UNIDADE"), QStringLiteral("FUNCAO"), QStringLiteral("SUBFUNCAO"),
                QStringLiteral("PROGRAMA"), QStringLiteral("ACAO"), QStringLiteral("CATEC"),
                QStringLiteral("MODALIDADE"), QStringLiteral("FONGRUPO"), QStringLiteral("VINGRUPO"),
                QStringLiteral("VINCODIGO"), QStringLiteral("VALOR")},
               {static_cast<std::int64_t>(-1), static_cast<std::int32_t>(a.ficha), QStringLiteral("02"),
                health ? QStringLiteral("021") : QStringLiteral("010"), a.funcao, a.subfuncao,
                health ? QStringLiteral("0010") : QStringLiteral("0001"),
                QStringLiteral("2%1").arg(a.ficha, 3, 10, QLatin1Char('0')), a.catec, detail::modalityOf(a.catec),
                a.fonte, a.vingrupo, a.vincodigo, money(plan.appropriationOf(a.ficha))});
    }
}

void DemoWriter::writeEntity(fb::Transaction& tr)
{
    const int year = options_.year;
    const QString entity = QStringLiteral("PREFEITURA MUNICIPAL DE SANTA VELMORA");
    const QString taxNumber = cnpj(QStringLiteral("465231180001"));
    const int ppaStart = year - ((year - 2022) % 4 + 4) % 4;
    insert(tr, QStringLiteral("CADCLI"),
           {QStringLiteral("CGC"),          QStringLiteral("CLNT1"),      QStringLiteral("CLNT2"),
            QStringLiteral("CID"),          QStringLiteral("ENDERE"),     QStringLiteral("MEXER"),
            QStringLiteral("EST"),          QStringLiteral("ESTADO"),     QStringLiteral("PRE"),
            QStringLiteral("CPFPRE"),       QStringLiteral("CON"),        QStringLiteral("CPFCON"),
            QStringLiteral("TES"),          QStringLiteral("ORCAMENTO"),  QStringLiteral("CONTROLE_RESERVA"),
            QStringLiteral("EMPRESA"),      QStringLiteral("ORDCRE"),     QStringLiteral("CARREGA_XML"),
            QStringLiteral("BLOQBANCO"),    QStringLiteral("SEMXML"),     QStringLiteral("CICLO_PPA"),
            QStringLiteral("CIDADE_IBGE"),  QStringLiteral("CEP"),        QStringLiteral("TRANSP_WEB"),
            QStringLiteral("PCASP"),        QStringLiteral("HABITANTES"), QStringLiteral("COD_MUNIC"),
            QStringLiteral("DATA_TRABALHO")},
           {taxNumber,
            entity,
            QStringLiteral("ESTADO DE SÃO PAULO"),
            QStringLiteral("SANTA VELMORA"),
            QStringLiteral("PRAÇA DA MATRIZ, 100 - CENTRO - SANTA VELMORA/SP"),
            QString::number(year),
            QStringLiteral("SP"),
            QStringLiteral("SÃO PAULO"),
            QStringLiteral("JOÃO CARLOS PEREIRA"),
            cpf(QStringLiteral("123456789")),
            QStringLiteral("ANA LÚCIA FERREIRA"),
            cpf(QStringLiteral("234567891")),
            QStringLiteral("ROBERTO ALVES DA SILVA"),
            QStringLiteral("IMPLANTADO"),
            QStringLiteral("N"),
            static_cast<std::int32_t>(1),
            QStringLiteral("N"),
            QStringLiteral("N"),
            QStringLiteral("N"),
            QStringLiteral("N"),
            static_cast<std::int32_t>(ppaStart),
            QStringLiteral("3599901"),
            QStringLiteral("13999-000"),
            QStringLiteral("S"),
            QStringLiteral("S"),
            static_cast<std::int32_t>(48213),
            QStringLiteral("9901"),
            QDate(year, 12, 31)});

    struct Signers {
        int empresa;
        int tipo;
        QString nome;
        QString cnpjBase;
        QString names[5];
        QString posts[5];
        QString cpfBases[5];
    };
    const Signers entities[] = {
        {1,
         1,
         entity,
         QStringLiteral("465231180001"),
         {QStringLiteral("JOÃO CARLOS PEREIRA"), QStringLiteral("ANA LÚCIA FERREIRA"),
          QStringLiteral("ROBERTO ALVES DA SILVA"), QStringLiteral("PAULA REGINA MOREIRA"),
          QStringLiteral("MARCOS ANTÔNIO RIBEIRO")},
         {QStringLiteral("PREFEITO MUNICIPAL"), QStringLiteral("CONTADORA - CRC SP-123456/O-7"),
          QStringLiteral("TESOUREIRO"), QStringLiteral("SECRETÁRIA MUNICIPAL DE SAÚDE"),
          QStringLiteral("SECRETÁRIO MUNICIPAL DE FINANÇAS")},
         {QStringLiteral("123456789"), QStringLiteral("234567891"), QStringLiteral("345678912"),
          QStringLiteral("456789123"), QStringLiteral("567891234")}},
        {2,
         2,
         QStringLiteral("CÂMARA MUNICIPAL DE SANTA VELMORA"),
         QStringLiteral("465231190001"),
         {QStringLiteral("LUIZ FERNANDO CAMPOS"), QStringLiteral("ANA LÚCIA FERREIRA"),
          QStringLiteral("CLÁUDIA MENDES"), QStringLiteral("LUIZ FERNANDO CAMPOS"), QStringLiteral("CLÁUDIA MENDES")},
         {QStringLiteral("PRESIDENTE DA CÂMARA"), QStringLiteral("CONTADORA - CRC SP-123456/O-7"),
          QStringLiteral("DIRETORA FINANCEIRA"), QStringLiteral("PRESIDENTE DA CÂMARA"),
          QStringLiteral("DIRETORA FINANCEIRA")},
         {QStringLiteral("678912345"), QStringLiteral("234567891"), QStringLiteral("789123456"),
          QStringLiteral("678912345"), QStringLiteral("789123456")}},
    };
    for (const Signers& s : entities) {
        fb::Params values{static_cast<std::int64_t>(-1), static_cast<std::int32_t>(s.empresa), s.nome, cnpj(s.cnpjBase),
                          static_cast<std::int32_t>(s.tipo)};
        for (int k = 0; k < 5; ++k)
            values.add(s.names[k]).add(s.posts[k]).add(cpf(s.cpfBases[k]));
        insert(tr, QStringLiteral("TABEMPRESA"),
               {QStringLiteral("PK_TABEMPRESA"),  QStringLiteral("EMPRESA"),     QStringLiteral("NOME"),
                QStringLiteral("CNPJ"),           QStringLiteral("TIPO"),        QStringLiteral("NOME_AUTORID"),
                QStringLiteral("CARGO_AUTORID"),  QStringLiteral("CPF_AUTORID"), QStringLiteral("NOME_CONT"),
                QStringLiteral("CARGO_CONTADOR"), QStringLiteral("CPF_CONT"),    QStringLiteral("NOME_TESOU"),
                QStringLiteral("CARGO_TESOU"),    QStringLiteral("CPF_TESOU"),   QStringLiteral("NOME_ORDENA"),
                QStringLiteral("CARGO_ORDENA"),   QStringLiteral("CPF_ORDENA"),  QStringLiteral("NOME_FINAN"),
                QStringLiteral("CARGO_FINAN"),    QStringLiteral("CPF_FINAN")},
               values);
    }

    insert(tr, QStringLiteral("LOGO"), {QStringLiteral("PK_LOGO"), QStringLiteral("LOGO"), QStringLiteral("MOSTRA")},
           {static_cast<std::int64_t>(-1), fb::Binary{detail::demoLogoPng()}, QStringLiteral("S")});

    const struct {
        const char* tipo;
        QString lei;
        QDate data;
        QString descricao;
    } laws[] = {
        {"PPA", QStringLiteral("3.412/%1").arg(ppaStart - 1), QDate(ppaStart - 1, 11, 28),
         QStringLiteral("PLANO PLURIANUAL %1-%2").arg(ppaStart).arg(ppaStart + 3)},
        {"LDO", QStringLiteral("3.518/%1").arg(year - 1), QDate(year - 1, 7, 15),
         QStringLiteral("DIRETRIZES ORÇAMENTÁRIAS %1").arg(year)},
        {"LOA", QStringLiteral("3.560/%1").arg(year - 1), QDate(year - 1, 12, 12),
         QStringLiteral("ORÇAMENTO ANUAL %1").arg(year)},
    };
    for (const auto& law : laws)
        insert(tr, QStringLiteral("AUTORCAM"),
               {QStringLiteral("PK_AUTORCAM"), QStringLiteral("TIPOLEI"), QStringLiteral("LEI"),
                QStringLiteral("DATALEI"), QStringLiteral("EXERCICIO"), QStringLiteral("DESCRICAO")},
               {static_cast<std::int64_t>(-1), QString::fromLatin1(law.tipo), law.lei, law.data, QString::number(year),
                law.descricao});

    const struct {
        const char* modulo;
        const char* parametro;
        QString valor;
    } parameters[] = {
        {"CONTABIL", "RECEITA_DETALHE", QStringLiteral("S")}, {"CONTABIL", "CTA_PAG_DESCO", QStringLiteral("S")},
        {"CONTABIL", "IMP_USER_DT_RPE", QStringLiteral("S")}, {"EMPENHO", "IMP_USER_DT_RPE", QStringLiteral("N")},
        {"VELMORA", "EXERCICIO", QString::number(year)},
    };
    for (const auto& p : parameters)
        insert(
            tr, QStringLiteral("CONFIG_VORN"),
            {QStringLiteral("PK_CONFIG_VORN"), QStringLiteral("MODULO"), QStringLiteral("PARAMETRO"),
             QStringLiteral("VALOR")},
            {static_cast<std::int64_t>(-1), QString::fromLatin1(p.modulo), QString::fromLatin1(p.parametro), p.valor});
}

void DemoWriter::writeUsers(fb::Transaction& tr)
{
    const QByteArray key = options_.cipherKey.toLatin1();
    const struct {
        QString login;
        QString nome;
        QString cpfBase;
        char publish;
        char others;
    } users[] = {
        {options_.userLogin.trimmed().toUpper(), QStringLiteral("MARIA HELENA COSTA"), QStringLiteral("891234567"), 'S',
         'S'},
        {QStringLiteral("CONSULTA"), QStringLiteral("JOSÉ RICARDO NUNES"), QStringLiteral("912345678"), 'N', 'N'},
    };
    for (const auto& u : users) {
        const QString login = storableLogin(u.login, key);
        const QByteArray code = cipher::encipherText(login.toLatin1(), key);
        const QByteArray permission = cipher::encipherText(storablePermission(u.publish, u.others, key), key);
        insert(tr, QStringLiteral("SENHA"),
               {QStringLiteral("PK_SENHA"), QStringLiteral("CODIGO"), QStringLiteral("LOGIN"), QStringLiteral("NOME"),
                QStringLiteral("CPF"), QStringLiteral("PERMISSAO")},
               {static_cast<std::int64_t>(-1), QString::fromLatin1(code), login, u.nome, cpf(u.cpfBase),
                QString::fromLatin1(permission)});
    }
}

void DemoWriter::writeJournal(fb::Transaction& tr, JournalPlanner& plan)
{
    const QString fixedColumns = shared_ ? QStringLiteral("DB") : QString();
    const QString fixedValues = shared_ ? QString::number(kDemoDb) : QString();
    detail::BatchInserter journal(tr, QStringLiteral("CONDIA_TCE"),
                                  {{QStringLiteral("PK_CONDIA_TCE"), QStringLiteral("BIGINT")},
                                   {QStringLiteral("NRLAN"), QStringLiteral("INTEGER")},
                                   {QStringLiteral("DATAE"), QStringLiteral("DATE")},
                                   {QStringLiteral("BALCO"), QStringLiteral("VARCHAR(20)")},
                                   {QStringLiteral("IE"), QStringLiteral("INTEGER")},
                                   {QStringLiteral("DEBIT"), QStringLiteral("NUMERIC(15,2)")},
                                   {QStringLiteral("CREDI"), QStringLiteral("NUMERIC(15,2)")},
                                   {QStringLiteral("CODRE"), QStringLiteral("VARCHAR(13)")},
                                   {QStringLiteral("FONGRUPO"), QStringLiteral("VARCHAR(3)")},
                                   {QStringLiteral("VINGRUPO"), QStringLiteral("VARCHAR(3)")},
                                   {QStringLiteral("VINCODIGO"), QStringLiteral("VARCHAR(3)")},
                                   {QStringLiteral("CDFUNCAO"), QStringLiteral("VARCHAR(2)")},
                                   {QStringLiteral("CDSUBFUNCAO"), QStringLiteral("VARCHAR(3)")},
                                   {QStringLiteral("CDCATEC"), QStringLiteral("VARCHAR(13)")},
                                   {QStringLiteral("FICHA_DES"), QStringLiteral("INTEGER")},
                                   {QStringLiteral("PKEMP"), QStringLiteral("BIGINT")}},
                                  kJournalRowsPerCall, fixedColumns, fixedValues);
    detail::BatchInserter commitments(tr, QStringLiteral("DESPES"),
                                      {{QStringLiteral("PKEMP"), QStringLiteral("BIGINT")},
                                       {QStringLiteral("NEMP"), QStringLiteral("INTEGER")},
                                       {QStringLiteral("DATAEMP"), QStringLiteral("DATE")},
                                       {QStringLiteral("FICHA"), QStringLiteral("INTEGER")},
                                       {QStringLiteral("CATEC"), QStringLiteral("VARCHAR(13)")},
                                       {QStringLiteral("CATEC_ANT"), QStringLiteral("VARCHAR(13)")},
                                       {QStringLiteral("CFPRO_ANT"), QStringLiteral("VARCHAR(20)")},
                                       {QStringLiteral("MODALIDADE"), QStringLiteral("VARCHAR(3)")},
                                       {QStringLiteral("VALOR"), QStringLiteral("NUMERIC(15,2)")},
                                       {QStringLiteral("FORNECEDOR"), QStringLiteral("VARCHAR(80)")}},
                                      kCommitmentRowsPerCall, fixedColumns, fixedValues);

    const qint64 total = options_.journalRows;
    qint64 key = 0;
    qint32 entryNumber = 0;
    qint64 reported = -1;
    auto report = [&]() {
        const qint64 done = journal.written();
        if (progress_ && done != reported) {
            reported = done;
            progress_(done, total);
        }
    };

    auto onCommitment = [&](const Commitment& c) {
        commitments.add({static_cast<std::int64_t>(c.pkemp), static_cast<std::int32_t>(c.nemp), c.date,
                         optionalInt(c.ficha), text(c.catec), text(c.catecAnt), text(c.cfproAnt), text(c.modalidade),
                         money(c.amount), text(c.supplier)});
    };
    auto onMonth = [&](const std::vector<Entry>& entries) {
        // Commitments go first: the journal rows of the month point at them.
        commitments.flush();
        for (const Entry& e : entries) {
            ++entryNumber;
            for (const Posting& p : e.postings) {
                journal.add({static_cast<std::int64_t>(++key), static_cast<std::int32_t>(entryNumber), e.date, p.balco,
                             static_cast<std::int32_t>(e.ie), money(p.debit), money(p.credit), text(p.codre),
                             text(p.fonte), text(p.vingrupo), text(p.vincodigo), text(p.cdfuncao), text(p.cdsubfuncao),
                             text(p.cdcatec), optionalInt(p.ficha), optionalBigint(p.pkemp)});
                if (journal.written() % (kJournalRowsPerCall * 16) == 0)
                    report();
            }
        }
    };
    plan.run(onMonth, onCommitment);
    commitments.flush();
    journal.flush();
    report();
}

// Journal indexes (and the key trigger) are switched off during the load and
// rebuilt at the end, which is much faster than keeping them up to date row by row.
class BulkLoadMode {
public:
    explicit BulkLoadMode(fb::Attachment& att) : att_(att)
    {
        for (const char* name : kJournalIndexes)
            att_.execute(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(QLatin1String(name)));
        // The load brings its own keys; the placeholder trigger would only test them.
        att_.execute(QStringLiteral("ALTER TRIGGER TBI_CONDIA_TCE INACTIVE"));
    }
    ~BulkLoadMode()
    {
        try {
            reactivate();
        } catch (...) {}
    }
    void reactivate()
    {
        if (done_)
            return;
        done_ = true;
        att_.execute(QStringLiteral("ALTER TRIGGER TBI_CONDIA_TCE ACTIVE"));
        for (const char* name : kJournalIndexes)
            att_.execute(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(QLatin1String(name)));
    }

private:
    fb::Attachment& att_;
    bool done_ = false;
};

void DemoWriter::run()
{
    const auto journalRows = att_.queryOne(QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE"));
    if (journalRows && fb::toInt64(journalRows->at(0)) > 0)
        throw std::invalid_argument(
            "A base de dados já tem lançamentos no diário; o gerador precisa de uma base nova.");
    shared_ = att_.queryOne(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONDIA_TCE' "
                                           "AND RDB$FIELD_NAME = 'DB'"))
                  .has_value();

    JournalPlanner plan(options_.year, options_.journalRows, options_.seed);
    BulkLoadMode indexes(att_);
    {
        fb::Transaction tr(att_, fb::Transaction::Mode::BulkLoad);
        writeCodeTables(tr);
        writeRevenues(tr, plan);
        writeAppropriations(tr, plan);
        writeEntity(tr);
        writeUsers(tr);
        writeJournal(tr, plan);
        tr.commit();
    }
    indexes.reactivate();
    // The load wrote its own keys; the next row a user adds takes one after them.
    advanceKeyGenerators(att_);
}

void validate(const DemoOptions& options)
{
    if (options.year < 2000 || options.year > 2099)
        throw std::invalid_argument(QStringLiteral("Ano inválido: %1. Informe um exercício entre 2000 e 2099.")
                                        .arg(options.year)
                                        .toStdString());
    if (options.journalRows < minimumJournalRows())
        throw std::invalid_argument(QStringLiteral("O diário precisa de pelo menos %1 linhas (pedidas: %2).")
                                        .arg(minimumJournalRows())
                                        .arg(options.journalRows)
                                        .toStdString());
    if (options.journalRows > 100'000'000)
        throw std::invalid_argument("O diário pode ter no máximo 100.000.000 linhas.");
    if (options.cipherKey.isEmpty() || options.cipherKey.toLatin1() != options.cipherKey.toLatin1().trimmed()
        || QString::fromLatin1(options.cipherKey.toLatin1()) != options.cipherKey)
        throw std::invalid_argument(
            "A chave de cifra deve ser um texto sem espaços nas pontas, em caracteres Latin-1.");
    if (options.userLogin.trimmed().isEmpty() || QString::fromLatin1(options.userLogin.toLatin1()) != options.userLogin)
        throw std::invalid_argument("O usuário de demonstração deve ser um texto não vazio, em caracteres Latin-1.");
}

QString formatInteger(qint64 value)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value);
}

// "1234567.80" -> "1.234.567,80"
QString formatAmount(const QString& decimalText)
{
    QString t = decimalText;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString cents = dot < 0 ? QString() : t.mid(dot + 1);
    cents = QString(cents + QStringLiteral("00")).left(2);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + (grouped.isEmpty() ? QStringLiteral("0") : grouped)
           + QLatin1Char(',') + cents;
}

}  // namespace

qint64 minimumJournalRows()
{
    return JournalPlanner::fixedRows() + 2;
}

QString demoFileName(int year)
{
    return QStringLiteral("VORN%1.FDB").arg(year);
}

void generateDemo(fb::Attachment& attachment, const DemoOptions& options, const DemoProgress& progress)
{
    validate(options);
    DemoWriter(attachment, options, progress).run();
}

QString createDemoDatabase(const QString& path, const DemoOptions& options, const DemoProgress& progress)
{
    validate(options);
    if (QFileInfo::exists(path))
        throw std::invalid_argument(
            QStringLiteral("O arquivo %1 já existe; informe outro caminho ou apague-o antes.").arg(path).toStdString());
    fb::ConnectParams params;
    params.database = path;
    params.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    params.password = qEnvironmentVariable("ISC_PASSWORD");
    // A fresh file loaded in one go: synchronous writes would make the load wait on
    // the disk for every page. They are switched back on at the end.
    params.forcedWrites = false;
    fb::Attachment att = fb::Attachment::create(params);
    try {
        applySchema(att, options.schema);
        generateDemo(att, options, progress);
    } catch (...) {
        // A half-made database is of no use: remove it.
        try {
            att.dropDatabase();
        } catch (...) {}
        throw;
    }
    att.detach();
    params.forcedWrites = true;
    fb::Attachment::attach(params).detach();
    return path;
}

DatabaseSummary summarizeDatabase(fb::Attachment& attachment)
{
    DatabaseSummary s;
    // Each part is read on its own: a database without one of the tables still gets
    // the rest of its summary.
    try {
        if (auto row = attachment.queryOne(QStringLiteral("SELECT FIRST 1 CLNT1, MEXER FROM CADCLI"))) {
            s.entity = row->toString(QStringLiteral("CLNT1")).trimmed();
            s.fiscalYear = row->toString(QStringLiteral("MEXER")).trimmed().toInt();
        }
    } catch (const fb::Error&) {}
    static const char* const tables[] = {"CADCLI",         "TABEMPRESA",    "LOGO",      "SENHA",        "CONFIG_VORN",
                                         "AUTORCAM",       "FONGRUPO",      "VINCODIGO", "TABSUBFUNCAO", "TABCATEC",
                                         "RECTAB",         "DESDIS",        "DESPES",    "CONDIA_TCE",   "XMLFORFILES",
                                         "TAB_TRANSP_WEB", "RB_RELATORIOS", "LOG_DB"};
    for (const char* table : tables) {
        qint64 count = -1;
        try {
            if (auto row = attachment.queryOne(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))))
                count = fb::toInt64(row->at(0));
        } catch (const fb::Error&) {
            // a table this database does not hold
        }
        s.rowCounts.emplace_back(QString::fromLatin1(table), count);
    }
    std::optional<fb::Row> journal;
    try {
        journal = attachment.queryOne(QStringLiteral(
            "SELECT MIN(DATAE) AS PRIMEIRA, MAX(DATAE) AS ULTIMA, SUM(DEBIT) AS DEBITOS, SUM(CREDI) AS CREDITOS, "
            "COUNT(DISTINCT CODRE) AS RECEITAS, COUNT(DISTINCT FICHA_DES) AS FICHAS FROM CONDIA_TCE"));
    } catch (const fb::Error&) {}
    if (const std::optional<fb::Row>& row = journal) {
        // DATAE may be a TIMESTAMP on a suite's database: its day.
        s.firstEntry = fb::dayOf((*row)[QStringLiteral("PRIMEIRA")]);
        s.lastEntry = fb::dayOf((*row)[QStringLiteral("ULTIMA")]);
        auto amount = [](const fb::Value& v) {
            if (std::holds_alternative<fb::Decimal>(v))
                return std::get<fb::Decimal>(v).toString();
            return fb::isNull(v) ? QStringLiteral("0.00") : fb::toString(v);
        };
        s.totalDebit = amount((*row)[QStringLiteral("DEBITOS")]);
        s.totalCredit = amount((*row)[QStringLiteral("CREDITOS")]);
        s.revenueCodes = fb::toInt64((*row)[QStringLiteral("RECEITAS")]);
        s.expenditureLines = fb::toInt64((*row)[QStringLiteral("FICHAS")]);
    }
    try {
        for (const fb::Row& row : attachment.query(QStringLiteral("SELECT LOGIN FROM SENHA ORDER BY PK_SENHA")))
            s.users << row.toString(QStringLiteral("LOGIN")).trimmed();
    } catch (const fb::Error&) {}
    return s;
}

QString formatSummary(const DatabaseSummary& s)
{
    QStringList lines;
    lines << QStringLiteral("Entidade: %1").arg(s.entity.isEmpty() ? QStringLiteral("(sem cadastro)") : s.entity);
    lines << QStringLiteral("Exercício: %1").arg(s.fiscalYear);
    lines << QString();
    lines << QStringLiteral("Tabela            Linhas");
    for (const auto& [table, count] : s.rowCounts)
        lines << table.leftJustified(16) + QStringLiteral("  ")
                     + (count < 0 ? QStringLiteral("(ausente)") : formatInteger(count)).rightJustified(12);
    lines << QString();
    if (s.firstEntry.isValid())
        lines << QStringLiteral("Lançamentos de %1 a %2")
                     .arg(s.firstEntry.toString(QStringLiteral("dd/MM/yyyy")),
                          s.lastEntry.toString(QStringLiteral("dd/MM/yyyy")));
    else
        lines << QStringLiteral("Diário sem lançamentos");
    lines << QStringLiteral("Total a débito:  R$ %1")
                 .arg(formatAmount(s.totalDebit.isEmpty() ? QStringLiteral("0") : s.totalDebit));
    lines << QStringLiteral("Total a crédito: R$ %1")
                 .arg(formatAmount(s.totalCredit.isEmpty() ? QStringLiteral("0") : s.totalCredit));
    lines << QStringLiteral("Receitas distintas no diário: %1").arg(formatInteger(s.revenueCodes));
    lines << QStringLiteral("Fichas de despesa no diário: %1").arg(formatInteger(s.expenditureLines));
    if (!s.users.isEmpty())
        lines << QStringLiteral("Usuários: %1").arg(s.users.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace velmora::suitedb
