#include "audit/AuditLog.h"

#include "data/ClientRecord.h"
#include "platform/firebird/ErrorCodes.h"

#include <QDate>
#include <QDateTime>

namespace velmora::audit {

namespace {

const QString kFimLinha = QStringLiteral("\r\n");

bool vazio(const fb::Value& v)
{
    return fb::isNull(v) || fb::toString(v).isEmpty();
}

// "0.00###": two decimals at least, five at most, "." as separator.
QString numero(double v)
{
    QString texto = QString::number(v, 'f', 5);
    while (texto.endsWith(QLatin1Char('0')) && texto.indexOf(QLatin1Char('.')) < texto.size() - 3)
        texto.chop(1);
    return texto;
}

QString digitos(const QString& cpf)
{
    QString d = cpf;
    return d.remove(QLatin1Char('.')).remove(QLatin1Char('-')).trimmed();
}

const CampoAlterado* procura(const std::vector<CampoAlterado>& campos, const QString& nome)
{
    for (const CampoAlterado& c : campos)
        if (c.nome.trimmed().compare(nome.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// "Old PK: A=1 -> New PK: A=2" for the key fields `chaves`.
QString linhaChave(const QStringList& chaves, const std::vector<CampoAlterado>& campos, TipoAlteracao tipo,
                   const QString& velho, const QString& novo)
{
    QString linha;
    if (tipo != TipoAlteracao::Inclusao) {
        linha = velho;
        for (const QString& chave : chaves) {
            const CampoAlterado* c = procura(campos, chave);
            linha +=
                QLatin1Char(' ') + chave + QLatin1Char('=') + (c ? formataValorLog(c->antigo) : QStringLiteral("-1"));
        }
    }
    if (tipo != TipoAlteracao::Exclusao) {
        const CampoAlterado* primeira = procura(campos, chaves.front());
        if (!primeira) {
            linha += novo;
            for (const QString& chave : chaves)
                linha += QLatin1Char(' ') + chave + QStringLiteral("=-1");
        } else if (primeira->novo && !fb::isNull(*primeira->novo)) {
            linha += novo;
            for (const QString& chave : chaves) {
                const CampoAlterado* c = procura(campos, chave);
                linha += QLatin1Char(' ') + chave + QLatin1Char('=')
                         + formataValorLog(c ? c->novo : std::optional<fb::Value>());
            }
        }
    }
    return linha;
}

const QString kColunasChave = QStringLiteral(
    "SELECT C.RDB$RELATION_NAME AS TABELA, I.RDB$FIELD_NAME AS CAMPO, I.RDB$FIELD_POSITION AS POSICAO, "
    "F.RDB$FIELD_TYPE AS TIPO, T.RDB$TYPE_NAME AS TIPO_NOME, F.RDB$FIELD_LENGTH AS TAMANHO "
    "FROM RDB$INDEX_SEGMENTS I INNER JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME=I.RDB$INDEX_NAME AND ");
const QString kJuncoesChave =
    QStringLiteral(" LEFT JOIN RDB$RELATION_FIELDS R ON R.RDB$RELATION_NAME=C.RDB$RELATION_NAME AND "
                   "R.RDB$FIELD_NAME=I.RDB$FIELD_NAME LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE "
                   "LEFT JOIN RDB$TYPES T ON T.RDB$TYPE=F.RDB$FIELD_TYPE AND T.RDB$FIELD_NAME='RDB$FIELD_TYPE'");

QStringList campos(const std::vector<fb::Row>& rows)
{
    QStringList nomes;
    for (const fb::Row& row : rows)
        nomes << row.toString(QStringLiteral("CAMPO")).trimmed();
    return nomes;
}

}  // namespace

EscopoLog escopoDe(data::ClientRecord& clientRecord)
{
    return {clientRecord.hasCurrentStructure(), clientRecord.db(), clientRecord.filterByDb({}, QStringLiteral("AND"))};
}

EscopoLog escopoDaEntidade(const EscopoLog& base, int db)
{
    if (!base.compartilhado || db < 0 || db == base.db)
        return base;
    return {true, db, QStringLiteral("  AND DB = %1 ").arg(db)};
}

QString formataValorLog(const std::optional<fb::Value>& valor)
{
    if (!valor || vazio(*valor))
        return QStringLiteral("Em branco");
    const fb::Value& v = *valor;
    if (const bool* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (std::holds_alternative<std::int32_t>(v) || std::holds_alternative<std::int64_t>(v))
        return QString::number(fb::toInt64(v));
    if (std::holds_alternative<double>(v) || std::holds_alternative<fb::Decimal>(v))
        return numero(fb::toDouble(v));
    if (const QDate* d = std::get_if<QDate>(&v))
        return d->toString(QStringLiteral("dd/MM/yyyy"));
    if (const QDateTime* dt = std::get_if<QDateTime>(&v))
        return dt->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (const fb::Binary* bin = std::get_if<fb::Binary>(&v))
        return QString::fromUtf8(bin->bytes);
    return fb::toString(v);
}

AuditLog::AuditLog(fb::Attachment& att, EscopoLog escopo, QString usuarioSessao)
    : att_(&att), escopo_(std::move(escopo)), usuarioSessao_(std::move(usuarioSessao))
{}

bool AuditLog::logPorTriggers()
{
    if (!att_->isConnected())
        return false;
    const QString caminho = att_->params().database.trimmed();
    if (caminho != caminhoTrigger_) {
        caminhoTrigger_ = caminho;
        descricao_.reset();
        porTriggers_ = att_->queryOne(QStringLiteral("SELECT FIRST 1 RDB$TRIGGER_NAME AS TRIGGER_NAME FROM "
                                                     "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TLOG_CADCLI'"))
                           .has_value();
    }
    if (porTriggers_) {
        // The description needs the server's service manager: asked once per database.
        if (!descricao_)
            descricao_ = descreveSessao(*att_);
        SessionLog(*att_).iniciaLog(*descricao_).logNomeUsuario(usuarioSessao_);
    }
    return porTriggers_;
}

bool AuditLog::viaTriggers(const QString& texto, AcaoLog acao, bool adiciona)
{
    if (!logPorTriggers())
        return false;
    SessionLog sessao(*att_);
    if (ignoraLog) {
        sessao.logDesligado();
        return true;
    }
    sessao.logLigado();
    if (adiciona)
        sessao.addTextoLog(texto.trimmed(), acao, -1);
    return true;
}

void AuditLog::insere(const QString& usuario, const QString& cpf, const QString& acao, const fb::Value& tabela,
                      const QString& texto)
{
    insereLinha(usuario, getUsuarioCPF(usuario, cpf), acao, tabela, texto);
}

void AuditLog::insereLinha(const QString& usuario, const std::optional<QString>& cpfLog, const QString& acao,
                           const fb::Value& tabela, const QString& texto)
{
    const Maquina m = maquinaAtual();
    fb::Params p;
    p.set(QStringLiteral("USUARIO"), usuario.trimmed().left(255).trimmed())
        .set(QStringLiteral("CPF"), cpfLog ? fb::Value(cpfLog->trimmed().left(18).trimmed()) : fb::Value())
        .set(QStringLiteral("ACAO"), acao)
        .set(QStringLiteral("TABELA"), tabela)
        .set(QStringLiteral("LOG"), texto)
        .set(QStringLiteral("SQL"), fb::Value())
        .set(QStringLiteral("CAMINHOARQ"), m.caminho.trimmed().left(200))
        .set(QStringLiteral("NOMEARQ"), m.nome.trimmed().left(50))
        .set(QStringLiteral("VERSAOARQ"), m.versao.left(50));
    QString colunas = QStringLiteral("USUARIO, CPF, ACAO, TABELA, LOG, SQL, CAMINHOARQ, NOMEARQ, VERSAOARQ");
    QString valores = QStringLiteral(":USUARIO, :CPF, :ACAO, :TABELA, :LOG, :SQL, :CAMINHOARQ, :NOMEARQ, :VERSAOARQ");
    if (escopo_.compartilhado) {
        colunas.prepend(QStringLiteral("PK_LOG_DB, DB, "));
        valores.prepend(QStringLiteral(":PK_LOG_DB, :DB, "));
        p.set(QStringLiteral("PK_LOG_DB"), std::int32_t{-1}).set(QStringLiteral("DB"), std::int32_t(escopo_.db));
    }
    const QString sql = QStringLiteral("INSERT INTO LOG_DB (%1) VALUES (%2)").arg(colunas, valores);
    if (transacao_)
        transacao_->execute(sql, p);
    else
        att_->execute(sql, p);
}

void AuditLog::entrada(const QString& usuario, const QString& cpf, AcaoLog acaoTrigger, const QString& textoTrigger,
                       const QString& acaoLinha, const QString& textoLinha)
{
    if (viaTriggers(textoTrigger, acaoTrigger, true) || ignoraLog)
        return;
    insere(usuario, cpf, acaoLinha, {}, textoLinha);
}

namespace {

QString linhasLogin(const QString& computador, const QString& ip, const QString& usuarioSo)
{
    return QStringLiteral("Computador utilizado: ") + computador + QStringLiteral(" (") + ip + QLatin1Char(')')
           + kFimLinha + QStringLiteral("Usuário do Windows: ") + usuarioSo + kFimLinha;
}

QString linhasLoginAtual()
{
    const Maquina m = maquinaAtual();
    return linhasLogin(m.computador, m.ip, m.usuarioSo);
}

}  // namespace

void AuditLog::logLogin(const QString& usuario, const QString& cpf)
{
    entrada(usuario, cpf, AcaoLog::Entrou, QStringLiteral("Entrou no sistema."), QStringLiteral("ENTROU"),
            linhasLoginAtual() + kFimLinha);
}

void AuditLog::logLoginCompleto(const QString& usuario, const QString& cpf, const QString& computador,
                                const QString& usuarioSo, const QString& ip)
{
    entrada(usuario, cpf, AcaoLog::Entrou, QStringLiteral("Entrou no sistema."), QStringLiteral("ENTROU"),
            linhasLogin(computador, ip, usuarioSo) + kFimLinha);
}

void AuditLog::logLoginErro(const QString& usuario, const QString& cpf)
{
    const QString tentativa = QStringLiteral("Tentativa de acesso com usuário '") + usuario
                              + QStringLiteral("' não cadastrado ou senha inválida.");
    entrada(usuario, cpf, AcaoLog::Acesso, tentativa, QStringLiteral("ACESSO"),
            linhasLoginAtual() + tentativa + kFimLinha + kFimLinha);
}

void AuditLog::logLogout(const QString& usuario, const QString& cpf)
{
    // Leaving must never fail because the log could not be written.
    try {
        entrada(usuario, cpf, AcaoLog::Saiu, QStringLiteral("Saiu do sistema."), QStringLiteral("SAIU"), QString());
    } catch (const std::exception&) {}
}

void AuditLog::logSql(const QString& usuario, const QString& cpf, const QString& texto, AcaoLog acao)
{
    entrada(usuario, cpf, acao, texto, palavraAcao(acao), texto);
}

void AuditLog::logExecSql(const QString& usuario, const QString& cpf, const QString& sql,
                          const std::vector<ParametroLog>& parametros)
{
    QString texto = sql;
    if (!parametros.empty()) {
        texto += kFimLinha + kFimLinha + QStringLiteral("---[ Parâmetros ]---") + kFimLinha + kFimLinha;
        for (const auto& [nome, valor] : parametros)
            texto += nome + QLatin1Char('=') + valor + kFimLinha;
    }
    entrada(usuario, cpf, AcaoLog::Executou, sql, QStringLiteral("EXECUTOU"), texto);
}

void AuditLog::logMsg(const QString& usuario, const QString& cpf, const QString& texto)
{
    entrada(usuario, cpf, AcaoLog::Msg, texto, QStringLiteral("MSG"), texto);
}

void AuditLog::logImplanta(const QString& usuario, const QString& cpf, const QString& texto)
{
    entrada(usuario, cpf, AcaoLog::Implanta, texto, QStringLiteral("IMPLANTA"), texto);
}

QString AuditLog::textoAlteracao(const QString& tabela, const std::vector<CampoAlterado>& lista, TipoAlteracao tipo)
{
    const QString nome = tabela.trimmed().toUpper();
    const fb::Params p = fb::Params().set(QStringLiteral("TABELA"), nome);
    const QStringList chaves = campos(att_->query(
        kColunasChave + QStringLiteral("C.RDB$RELATION_NAME= :TABELA AND C.RDB$CONSTRAINT_TYPE='PRIMARY KEY'")
            + kJuncoesChave,
        p));
    const QStringList unicos = campos(
        att_->query(kColunasChave
                        + QStringLiteral("C.RDB$RELATION_NAME = :TABELA AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE' AND "
                                         "C.RDB$CONSTRAINT_NAME LIKE 'IXU_%'")
                        + kJuncoesChave + QStringLiteral(" ORDER BY I.RDB$INDEX_NAME, I.RDB$FIELD_POSITION"),
                    p));

    QStringList linhas;
    linhas << (chaves.isEmpty()
                   ? QStringLiteral("Tabela não existe... Erro no processo de LOG")
                   : linhaChave(chaves, lista, tipo, QStringLiteral("Old PK:"), QStringLiteral(" -> New PK:")));
    if (!unicos.isEmpty())
        linhas << linhaChave(unicos, lista, tipo, QStringLiteral("Old UNQ_IXU:"), QStringLiteral(" -> New UNQ_IXU:"));
    linhas << QString();
    linhas << (tipo == TipoAlteracao::Inclusao    ? QStringLiteral("---[ Registro Incluído ]---")
               : tipo == TipoAlteracao::Alteracao ? QStringLiteral("---[ Campo(s) Alterado(s) ]---")
                                                  : QStringLiteral("---[ Registro Excluído ]---"));
    linhas << QString();
    for (const CampoAlterado& c : lista) {
        switch (tipo) {
        case TipoAlteracao::Inclusao:
            if (c.novo && !vazio(*c.novo))
                linhas << c.nome + QLatin1Char('=') + formataValorLog(c.novo);
            break;
        case TipoAlteracao::Exclusao:
            if (!vazio(c.antigo))
                linhas << c.nome + QLatin1Char('=') + formataValorLog(c.antigo);
            break;
        case TipoAlteracao::Alteracao:
            if (c.novo)
                linhas << c.nome + QStringLiteral(" -> Old=") + formataValorLog(c.antigo) + QStringLiteral(" -> New=")
                              + (vazio(*c.novo) ? QStringLiteral("Apagou") : formataValorLog(c.novo));
            break;
        }
    }
    return linhas.join(kFimLinha) + kFimLinha;
}

void AuditLog::log(const QString& usuario, const QString& cpf, const QString& tabela,
                   const std::vector<CampoAlterado>& campos, TipoAlteracao tipo)
{
    // With triggers the database records the change itself.
    if (viaTriggers({}, AcaoLog::Msg, false) || ignoraLog)
        return;
    const QString acao = tipo == TipoAlteracao::Inclusao    ? QStringLiteral("INCLUIU")
                         : tipo == TipoAlteracao::Alteracao ? QStringLiteral("ALTEROU")
                                                            : QStringLiteral("EXCLUIU");
    insere(usuario, cpf, acao, tabela.trimmed().toUpper(), textoAlteracao(tabela, campos, tipo));
}

void AuditLog::logGravacao(const QString& usuario, const QString& tabela, const QString& texto, const QString& login)
{
    if (viaTriggers({}, AcaoLog::Executou, false) || ignoraLog)
        return;
    if (login.trimmed().isEmpty()) {
        insere(usuario, {}, QStringLiteral("EXECUTOU"), tabela.trimmed().toUpper(), texto);
        return;
    }
    const auto row = primeiraLinhaSenha(QStringLiteral("CPF"), QStringLiteral("(TRIM(UPPER(LOGIN)) = :LOGIN)"),
                                        fb::Params().set(QStringLiteral("LOGIN"), login.trimmed().toUpper()));
    // A login without a CPF in SENHA records none rather than one found by name.
    const std::optional<QString> cpf = row && !digitos(row->toString(QStringLiteral("CPF"))).isEmpty()
                                           ? std::optional<QString>(row->toString(QStringLiteral("CPF")).trimmed())
                                           : std::nullopt;
    insereLinha(usuario, cpf, QStringLiteral("EXECUTOU"), tabela.trimmed().toUpper(), texto);
}

QString textoPublicacao(const QString& quadro, const QDate& inicio, const QDate& fim)
{
    return QStringLiteral("Publicou %1 no portal da transparência: período de %2 a %3.")
        .arg(quadro, inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")));
}

std::optional<fb::Row> AuditLog::primeiraLinhaSenha(const QString& colunas, const QString& condicoes,
                                                    const fb::Params& params)
{
    if (!att_->isConnected())
        return std::nullopt;
    const QString filtro = escopo_.compartilhado ? escopo_.filtroAnd.trimmed() : QString();
    return att_->queryOne(
        QStringLiteral("SELECT FIRST 1 %1 FROM SENHA WHERE %2 %3 ORDER BY CPF DESC").arg(colunas, condicoes, filtro),
        params);
}

std::optional<QString> AuditLog::getUsuarioCPF(const QString& usuario, const QString& cpf)
{
    if (!digitos(cpf).isEmpty()) {
        usuarioCache_ = usuario.trimmed();
        cpfCache_ = cpf.trimmed();
        return cpf.left(18);
    }
    if (usuarioCache_.toUpper() == usuario.trimmed().toUpper())
        return cpfCache_.isEmpty() ? std::nullopt : std::optional<QString>(cpfCache_.left(18));
    if (!att_->isConnected())
        return std::nullopt;
    usuarioCache_ = usuario.trimmed();
    cpfCache_.clear();
    const auto row = primeiraLinhaSenha(QStringLiteral("CPF"), QStringLiteral("(TRIM(UPPER(NOME)) = :NOME)"),
                                        fb::Params().set(QStringLiteral("NOME"), usuario.trimmed().toUpper()));
    if (!row || digitos(row->toString(QStringLiteral("CPF"))).isEmpty())
        return std::nullopt;
    cpfCache_ = row->toString(QStringLiteral("CPF")).trimmed();
    return cpfCache_.left(18);
}

void AuditLog::setUsuarioCPF(const QString& login, const QString& usuario, const QString& cpf)
{
    const QString l = login.trimmed();
    const QString nome = usuario.trimmed();
    const bool temCpf = !digitos(cpf).isEmpty();
    if (!nome.isEmpty() && temCpf) {
        usuarioCache_ = nome;
        cpfCache_ = cpf.trimmed();
        return;
    }
    const QString porLogin = QStringLiteral("(TRIM(LOGIN) = :LOGIN)");
    const fb::Params pLogin = fb::Params().set(QStringLiteral("LOGIN"), l);
    if (!l.isEmpty() && temCpf) {
        if (const auto row = primeiraLinhaSenha(QStringLiteral("NOME"), porLogin, pLogin)) {
            usuarioCache_ = row->toString(QStringLiteral("NOME")).trimmed();
            cpfCache_ = cpf.trimmed();
            return;
        }
    }
    if (!l.isEmpty() && !nome.isEmpty()) {
        const auto row =
            primeiraLinhaSenha(QStringLiteral("CPF"), porLogin + QStringLiteral(" AND (TRIM(UPPER(NOME)) = :NOME)"),
                               fb::Params(pLogin).set(QStringLiteral("NOME"), nome.toUpper()));
        if (row && !digitos(row->toString(QStringLiteral("CPF"))).isEmpty()) {
            usuarioCache_ = nome;
            cpfCache_ = row->toString(QStringLiteral("CPF")).trimmed();
            return;
        }
    }
    if (!l.isEmpty() && !temCpf) {
        const auto row = primeiraLinhaSenha(QStringLiteral("NOME, CPF"), porLogin, pLogin);
        if (row && !digitos(row->toString(QStringLiteral("CPF"))).isEmpty()) {
            usuarioCache_ = row->toString(QStringLiteral("NOME")).trimmed();
            cpfCache_ = row->toString(QStringLiteral("CPF")).trimmed();
            return;
        }
    }
    if (!nome.isEmpty() && !temCpf) {
        const auto row = primeiraLinhaSenha(QStringLiteral("CPF"), QStringLiteral("(TRIM(UPPER(NOME)) = :NOME)"),
                                            fb::Params().set(QStringLiteral("NOME"), nome.toUpper()));
        if (row && !digitos(row->toString(QStringLiteral("CPF"))).isEmpty()) {
            usuarioCache_ = nome;
            cpfCache_ = row->toString(QStringLiteral("CPF")).trimmed();
        }
    }
}

namespace {

// Firebird undoes only the failed statement, so the transaction goes on without the entry.
void gravacaoNaTransacao(fb::Transaction& tr, const EscopoLog& escopo, const QString& usuario, const QString& login,
                         const QString& tabela, const QString& texto)
{
    AuditLog log(tr.attachment(), escopo, usuario);
    log.setTransacao(&tr);
    try {
        log.logGravacao(usuario, tabela, texto, login);
    } catch (const fb::Error& e) {
        if (!e.hasCode(fb::codes::relationUnknown) && !e.hasCode(fb::codes::procedureUnknown))
            throw;
    }
}

}  // namespace

void registraPublicacao(fb::Transaction& tr, const EscopoLog& escopo, const QString& usuario, const QString& login,
                        const QString& quadro, const QDate& inicio, const QDate& fim)
{
    gravacaoNaTransacao(tr, escopo, usuario, login, QStringLiteral("TAB_TRANSP_WEB"),
                        textoPublicacao(quadro, inicio, fim));
}

void registraAssinaturas(fb::Transaction& tr, const EscopoLog& escopo, const QString& usuario, const QString& login)
{
    gravacaoNaTransacao(tr, escopo, usuario, login, QStringLiteral("XMLFORFILES"),
                        QStringLiteral("Salvou as assinaturas dos relatórios."));
}

}  // namespace velmora::audit
