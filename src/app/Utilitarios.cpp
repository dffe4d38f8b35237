#include "app/Utilitarios.h"

#include "app/Erros.h"
#include "app/Versao.h"
#include "platform/format/NumberFormat.h"

#include <QDate>

#include <algorithm>

namespace velmora::app {

QString VersaoExe()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VELMORA_VERSAO_MAIOR)
        .arg(VELMORA_VERSAO_MENOR)
        .arg(VELMORA_VERSAO_REVISAO)
        .arg(VELMORA_VERSAO_COMPILACAO);
}

int AnoProduto()
{
    return VELMORA_ANO_PRODUTO;
}

double ArredondaValor(double valor, int casas)
{
    return format::roundDecimal(valor, casas);
}

int UltimoDiaMes(int mes, int ano)
{
    const QDate primeiro(ano, mes, 1);
    if (mes < 1 || mes > 12 || !primeiro.isValid())
        throw ConversionError(
            QStringLiteral("Argumento inválido para compor a data (mês %1, ano %2)").arg(mes).arg(ano));
    return primeiro.addMonths(1).addDays(-1).day();
}

bool EhDigito(const QString& texto)
{
    return !texto.isEmpty() && QStringLiteral("0123456789").contains(texto);
}

bool EhDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString Direita(const QString& texto, int quantidade)
{
    if (quantidade <= 0)
        return {};
    return texto.size() <= quantidade ? texto : texto.right(quantidade);
}

QString Replica(int quantidade, QChar caractere)
{
    return quantidade > 0 ? QString(quantidade, caractere) : QString();
}

QString SoDigitosZeros(const QString& texto, int largura)
{
    QString digitos;
    for (const QChar c : texto)
        if (EhDigito(c))
            digitos.append(c);
    if (digitos.size() < largura)
        digitos.prepend(Replica(largura - static_cast<int>(digitos.size()), QLatin1Char('0')));
    return Direita(digitos, largura);
}

bool EmBranco(const QString& texto)
{
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

QString CompletaZeros(const QString& texto, int largura)
{
    QString resultado = texto.left(std::max(largura, 0));
    if (resultado.size() < largura)
        resultado.prepend(Replica(largura - static_cast<int>(resultado.size()), QLatin1Char('0')));
    return resultado;
}

namespace {
QString& sufixoGlobal()
{
    static QString sufixo;
    return sufixo;
}
}  // namespace

QString montaSufixoPlanilha(const QString& mexer)
{
    return QStringLiteral(" - Planilha Saúde - Versão ") + mexer;
}

QString SufixoPlanilha()
{
    return sufixoGlobal();
}

void definirSufixoPlanilha(const QString& mexer)
{
    sufixoGlobal() = montaSufixoPlanilha(mexer);
}

}  // namespace velmora::app
