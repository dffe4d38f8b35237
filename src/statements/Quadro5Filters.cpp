#include "statements/Quadro5Filters.h"

#include "platform/dataset/MemTable.h"
#include "statements/Quadro3Classification.h"
#include "statements/SqlLike.h"

#include <QStringList>

#include <algorithm>

namespace velmora::statements {

namespace {

bool isOneOf(const QString& value, std::initializer_list<const char16_t*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char16_t* item) { return value == QStringView(item); });
}

bool likeAny(const QString& value, std::initializer_list<const char16_t*> patterns)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const char16_t* pattern) { return sqlLike(value, QString::fromUtf16(pattern)); });
}

bool equalsAny(const QString& value, std::initializer_list<const char16_t*> literals)
{
    return std::any_of(literals.begin(), literals.end(),
                       [&](const char16_t* literal) { return equalsOrPrefix(value, QString::fromUtf16(literal)); });
}

bool grupoVinculadoExcluido(const QString& vinGrupo)
{
    return isOneOf(vinGrupo, {u"311", u"313", u"320", u"330", u"340", u"351", u"361"});
}

}  // namespace

Quadro3Fonte Quadro3Fonte::from(const ds::RecordView& record)
{
    return {record.value(QStringLiteral("FONGRUPO")).toString(), record.value(QStringLiteral("VINGRUPO")).toString(),
            record.value(QStringLiteral("VINCODIGO")).toString(), record.value(QStringLiteral("CATEC")).toString()};
}

bool selecaoFontes(const Quadro3Fonte& r, bool exclui370)
{
    const bool a = isOneOf(r.fonGrupo, {u"01", u"04"}) && sqlLike(r.vinGrupo, QStringLiteral("3%"))
                   && !grupoVinculadoExcluido(r.vinGrupo) && !(exclui370 && r.vinGrupo == u"370");
    const bool b = r.fonGrupo == u"01" && isOneOf(r.vinGrupo, {u"112", u"113"});
    const bool c = r.fonGrupo == u"03" && sqlLike(r.vinGrupo, QStringLiteral("3%")) && r.vinCodigo == u"000"
                   && !grupoVinculadoExcluido(r.vinGrupo);
    return a || b || c;
}

bool modalidadeAceita(const QString& catec)
{
    const QStringList naoExecutadas = q3::unexecutedModalityPatterns();
    if (std::any_of(naoExecutadas.begin(), naoExecutadas.end(),
                    [&catec](const QString& padrao) { return sqlLike(catec, padrao); }))
        return false;
    return !sqlLike(catec, QStringLiteral("_._.91%")) || likeAny(catec, {u"3.1.91.13%", u"3.3.91.39.44%"});
}

bool filtroDotacao(const Quadro3Fonte& r)
{
    return isOneOf(r.fonGrupo, {u"01", u"03", u"04"}) && !isOneOf(r.vinGrupo, {u"313", u"370"})
           && modalidadeAceita(r.catec)
           && !likeAny(r.catec, {u"3.1.90.01%", u"3.1.90.03%", u"3.1.90.08%", u"3.3.90.08%"});
}

bool filtroDespesa(const Quadro3Fonte& r)
{
    return selecaoFontes(r, true) && modalidadeAceita(r.catec) && !sqlLike(r.catec, q3::unexecutedElementPattern())
           && !likeAny(r.catec, {u"3.1.90.08%", u"3.3.90.08%"});
}

bool filtroAposentadoria(const Quadro3Fonte& r)
{
    return selecaoFontes(r, false)
           && equalsAny(r.catec, {u"3.1.90.01*",   u"3.1.90.86*",   u"3.1.90.91.09", u"3.1.90.91.15", u"3.1.90.91.23",
                                  u"3.1.90.91.28", u"3.1.90.91.45", u"3.1.90.91.53", u"3.1.90.91.56", u"3.1.90.91.58",
                                  u"3.1.90.92.31", u"3.1.90.94.03", u"3.1.91.13.10", u"3.1.91.13.12", u"3.1.91.13.21",
                                  u"3.1.91.13.23", u"3.1.91.92.06", u"3.1.91.92.10", u"3.1.91.92.18", u"3.1.91.92.22",
                                  u"3.3.90.86*"});
}

bool filtroPensao(const Quadro3Fonte& r)
{
    return selecaoFontes(r, false)
           && equalsAny(r.catec, {u"3.1.90.03*", u"3.1.90.91.10", u"3.1.90.91.16", u"3.1.90.91.30", u"3.1.90.91.36",
                                  u"3.1.90.91.47", u"3.1.90.91.54", u"3.1.90.91.57", u"3.1.90.91.59", u"3.1.90.91.31",
                                  u"3.1.90.92.03", u"3.1.90.92.59", u"3.1.90.94.13", u"3.3.90.59.00", u"3.3.90.92.59"});
}

}  // namespace velmora::statements
