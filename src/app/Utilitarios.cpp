#include "app/Utilitarios.h"

#include "app/Erros.h"
#include "app/Versao.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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
    if (!std::isfinite(valor))
        return valor;
    casas = std::clamp(casas, 0, 18);

    // 18 significant digits, correctly rounded from the binary value: "d.ddd...e±x".
    // std::to_chars does not depend on the process locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific, 17);
    std::string texto(buf, res.ptr);
    const bool negativo = !texto.empty() && texto.front() == '-';
    if (negativo)
        texto.erase(0, 1);
    const auto posE = texto.find('e');
    const std::string mantissa = texto.substr(0, posE);
    const int expoente = std::stoi(texto.substr(posE + 1));
    std::string digitos = mantissa.substr(0, 1) + mantissa.substr(2);

    // The value is 0.<digitos> * 10^inteiros; keep the digits up to the wanted decimal.
    int inteiros = expoente + 1;
    const int manter = inteiros + casas;
    if (manter < 0) {
        digitos.clear();
    } else if (manter < static_cast<int>(digitos.size())) {
        const bool sobe = digitos[static_cast<size_t>(manter)] >= '5';
        digitos.resize(static_cast<size_t>(manter));
        if (sobe) {
            int i = manter - 1;
            while (i >= 0 && digitos[static_cast<size_t>(i)] == '9') {
                digitos[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i < 0) {
                digitos.insert(digitos.begin(), '1');
                ++inteiros;
            } else {
                ++digitos[static_cast<size_t>(i)];
            }
        }
    }
    if (digitos.find_first_not_of('0') == std::string::npos)
        return 0.0;

    const std::string decimal =
        (negativo ? "-" : "") + digitos + "e" + std::to_string(inteiros - static_cast<int>(digitos.size()));
    double resultado = 0.0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), resultado);
    return resultado;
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
