#include "suitedb/DemoData.h"

namespace velmora::suitedb::detail {

namespace {

Destination dest(const char* fonte, const char* vingrupo, const char* vincodigo, int weight, bool forecast = false)
{
    return Destination{QString::fromLatin1(fonte), QString::fromLatin1(vingrupo), QString::fromLatin1(vincodigo),
                       weight, forecast};
}

// Own revenues are booked under the treasury source and the general application code.
std::vector<Destination> treasury()
{
    return {dest("01", "110", "000", 1, true)};
}

struct TaxStem {
    const char* stem;  // first seven digits
    const char* name;
    double principal;  // yearly forecast of the principal
};

// The eighth digit of an own-tax code.
struct TaxSuffix {
    char digit;
    const char* name;
    double share;  // of the principal
};

void addOwnTaxes(std::vector<RevenueItem>& out)
{
    static const TaxStem stems[] = {
        {"1113031", "IRRF Trabalho", 9'500'000},
        {"1113032", "IRRF Capital", 420'000},
        {"1113034", "IRRF Outros Rendimentos", 1'150'000},
        {"1112500", "IPTU", 14'200'000},
        {"1112530", "ITBI", 4'600'000},
        {"1114511", "ISS", 18'300'000},
        {"1112011", "ITR Conveniado", 310'000},
        {"1112012", "ITR Conveniado Parcelado", 90'000},
    };
    static const TaxSuffix suffixes[] = {
        {'1', "Principal", 1.0},
        {'2', "Multas e Juros de Mora", 0.012},
        {'3', "Dívida Ativa", 0.11},
        {'4', "Multas e Juros da Dívida Ativa", 0.018},
        {'5', "Multas", 0.004},
        {'6', "Juros de Mora", 0.005},
        {'7', "Multas da Dívida Ativa", 0.006},
        {'8', "Juros da Dívida Ativa", 0.007},
    };
    for (const TaxStem& stem : stems) {
        for (const TaxSuffix& suffix : suffixes) {
            const QString code = QLatin1String(stem.stem) + QLatin1Char(suffix.digit);
            // The last stem has no principal or tax debt in the statement lists.
            if (code.startsWith(QLatin1String("1112012")) && (suffix.digit == '1' || suffix.digit == '3'))
                continue;
            RevenueItem r;
            r.code = code;
            r.name = QString::fromUtf8(stem.name) + QStringLiteral(" - ") + QString::fromUtf8(suffix.name);
            r.kind = RevenueKind::OwnTax;
            r.forecast = stem.principal * suffix.share;
            r.destinations = treasury();
            out.push_back(std::move(r));
        }
    }
}

RevenueItem revenue(const char* code, const char* name, RevenueKind kind, double forecast,
                    std::vector<Destination> destinations, bool collected = true)
{
    RevenueItem r;
    r.code = QString::fromLatin1(code);
    r.name = name ? QString::fromUtf8(name) : QString();
    r.kind = kind;
    r.forecast = forecast;
    r.collected = collected;
    r.destinations = std::move(destinations);
    return r;
}

std::vector<RevenueItem> buildRevenues()
{
    std::vector<RevenueItem> out;
    addOwnTaxes(out);

    using K = RevenueKind;
    // Federal and state tax transfers.
    out.push_back(
        revenue("17115111", "Cota-Parte do FPM - Cota Mensal - Principal", K::Transfer, 42'000'000, treasury()));
    out.push_back(revenue("17115201", "Cota-Parte do ITR - Principal", K::Transfer, 640'000, treasury()));
    out.push_back(revenue("17215001", "Cota-Parte do ICMS - Principal", K::Transfer, 55'500'000, treasury()));
    out.push_back(revenue("17215101", "Cota-Parte do IPVA - Principal", K::Transfer, 12'300'000, treasury()));
    out.push_back(revenue("17215201", "Cota-Parte do IPI Exportação - Principal", K::Transfer, 930'000, treasury()));
    out.push_back(
        revenue("17295301", "Compensação de Desoneração do ICMS - Principal", K::Transfer, 480'000, treasury()));

    // Revenues linked to health: forecast under the state (02) or federal (05)
    // sources, collections spread over the application codes of the health blocks.
    out.push_back(revenue("16310011", "Serviços de Saúde - Principal", K::Linked, 420'000,
                          {dest("05", "300", "000", 3, true), dest("01", "310", "000", 1)}));
    out.push_back(revenue("17135001", "Transferências do SUS - Manutenção das Ações de Saúde", K::Linked, 18'200'000,
                          {dest("05", "301", "000", 4, true), dest("05", "302", "000", 4), dest("05", "303", "000", 2),
                           dest("05", "304", "000", 1), dest("05", "305", "000", 1)}));
    out.push_back(revenue("17135101", "Transferências do SUS - Estruturação da Rede", K::Linked, 2'500'000,
                          {dest("05", "306", "000", 1, true)}));
    out.push_back(
        revenue("17175001", "Convênios da União - Saúde", K::Linked, 820'000, {dest("05", "300", "000", 1, true)}));
    out.push_back(revenue("17235001", "Transferências do Estado - SUS", K::Linked, 4'200'000,
                          {dest("02", "312", "000", 3, true), dest("02", "300", "000", 1)}));
    out.push_back(
        revenue("17245001", "Convênios do Estado - Saúde", K::Linked, 1'100'000, {dest("02", "312", "000", 1, true)}));
    // Forecast under the state source, collected under the treasury.
    out.push_back(revenue("17315001", "Transferências de Municípios - Saúde", K::Linked, 210'000,
                          {dest("02", "300", "000", 0, true), dest("01", "300", "000", 1)}));
    out.push_back(revenue("17320101", nullptr, K::Linked, 150'000,
                          {dest("05", "300", "000", 2, true), dest("06", "300", "000", 1)}));
    out.push_back(revenue("17415001", "Transferências de Instituições Privadas - Saúde", K::Linked, 95'000,
                          {dest("02", "300", "000", 1, true)}));
    out.push_back(revenue("21125101", "Operações de Crédito Internas - Saúde", K::Linked, 3'000'000,
                          {dest("05", "351", "000", 1, true), dest("07", "300", "000", 2)}));
    out.push_back(revenue("21225101", "Operações de Crédito Externas - Saúde", K::Linked, 1'500'000,
                          {dest("05", "351", "000", 1, true)}, false));
    out.push_back(revenue("24115031", "Transferências de Capital da União - SUS", K::Linked, 1'200'000,
                          {dest("05", "306", "000", 1, true)}));
    out.push_back(revenue("24115101", "Transferências de Capital do SUS - Equipamentos", K::Linked, 900'000,
                          {dest("05", "306", "000", 1, true)}));
    out.push_back(revenue("24145001", "Convênios da União - Saúde - Capital", K::Linked, 700'000,
                          {dest("05", "306", "000", 1, true)}));
    out.push_back(revenue("24215001", "Transferências de Capital do Estado - SUS", K::Linked, 800'000,
                          {dest("02", "312", "000", 1, true)}));
    out.push_back(revenue("24225001", "Convênios do Estado - Saúde - Capital", K::Linked, 600'000,
                          {dest("02", "312", "000", 1, true)}));
    out.push_back(revenue("24325001", "Transferências de Capital de Municípios - Saúde", K::Linked, 110'000,
                          {dest("05", "300", "000", 1, true)}));
    out.push_back(revenue("24415001", "Transferências de Capital de Instituições Privadas", K::Linked, 50'000,
                          {dest("05", "300", "000", 1, true)}));
    out.push_back(revenue("24615001", nullptr, K::Linked, 30'000, {dest("05", "300", "000", 1, true)}));
    out.push_back(revenue("24915001", "Outras Transferências de Capital - Saúde", K::Linked, 80'000,
                          {dest("05", "300", "000", 2, true), dest("04", "361", "000", 1)}));

    // Earnings of the health accounts' investments, and of the treasury's.
    out.push_back(revenue("13210011", "Remuneração de Depósitos Bancários - Principal", K::Earnings, 1'400'000,
                          {dest("05", "301", "000", 3, true), dest("05", "302", "000", 2), dest("02", "312", "000", 1),
                           dest("01", "110", "000", 3), dest("06", "300", "000", 1)}));

    // Outside every list.
    out.push_back(
        revenue("11215011", "Taxa de Fiscalização de Funcionamento - Principal", K::Other, 1'100'000, treasury()));
    out.push_back(revenue("17115121", "Cota-Parte do FPM - 1% Dezembro - Principal", K::Other, 1'600'000, treasury()));

    // A few codes deliberately without a name, and one collected without forecast.
    for (RevenueItem& r : out) {
        if (r.code == QLatin1String("11120128") || r.code == QLatin1String("11130348"))
            r.name.clear();
        if (r.code == QLatin1String("11120127"))
            r.forecast = 0;
    }
    return out;
}

AppropriationSpec line(int ficha, const char* funcao, const char* subfuncao, const char* catec, const char* fonte,
                       const char* vingrupo, const char* vincodigo, double initial)
{
    AppropriationSpec a;
    a.ficha = ficha;
    a.funcao = QString::fromLatin1(funcao);
    a.subfuncao = QString::fromLatin1(subfuncao);
    a.catec = QString::fromLatin1(catec);
    a.fonte = QString::fromLatin1(fonte);
    a.vingrupo = QString::fromLatin1(vingrupo);
    a.vincodigo = QString::fromLatin1(vincodigo);
    a.initial = initial;
    static const struct {
        const char* element;
        const char* subElements;
    } details[] = {
        {"3.1.90.01.00", "3.1.90.01.01"},
        {"3.1.91.13.00", "3.1.91.13.10 3.1.91.13.12"},
        {"3.3.90.30.00", "3.3.90.30.07 3.3.90.30.09"},
        {"3.3.90.39.00", "3.3.90.39.05 3.3.90.39.50"},
        {"3.1.90.11.00", "3.1.90.11.01"},
    };
    for (const auto& d : details)
        if (a.catec == QLatin1String(d.element))
            a.subElements = QString::fromLatin1(d.subElements).split(QLatin1Char(' '));
    return a;
}

std::vector<AppropriationSpec> buildAppropriations()
{
    return {
        // Typical health subfunctions.
        line(1, "10", "301", "3.1.90.11.00", "01", "310", "000", 22'000'000),
        line(2, "10", "301", "3.1.90.13.00", "01", "310", "000", 4'500'000),
        line(3, "10", "301", "3.3.90.30.00", "05", "301", "000", 3'200'000),
        line(4, "10", "301", "3.3.90.39.00", "05", "301", "000", 2'800'000),
        line(5, "10", "301", "3.3.90.36.00", "01", "310", "000", 600'000),
        line(6, "10", "301", "4.4.90.52.00", "05", "306", "000", 1'500'000),
        line(7, "10", "301", "3.1.90.11.00", "05", "301", "000", 6'000'000),
        line(8, "10", "302", "3.3.90.39.00", "01", "310", "000", 12'000'000),
        line(9, "10", "302", "3.3.50.43.00", "05", "302", "000", 8'000'000),
        line(10, "10", "302", "3.3.90.39.00", "05", "302", "000", 7'500'000),
        line(11, "10", "302", "3.1.90.11.00", "01", "310", "000", 9'000'000),
        line(12, "10", "302", "3.3.71.70.00", "01", "310", "000", 2'400'000),
        line(13, "10", "302", "3.3.90.30.00", "02", "312", "000", 1'800'000),
        line(14, "10", "303", "3.3.90.30.00", "05", "304", "000", 2'200'000),
        line(15, "10", "303", "3.3.90.32.00", "01", "310", "000", 1'400'000),
        line(16, "10", "304", "3.1.90.11.00", "01", "310", "000", 1'100'000),
        line(17, "10", "304", "3.3.90.39.00", "05", "303", "000", 400'000),
        line(18, "10", "305", "3.3.90.30.00", "05", "303", "000", 900'000),
        line(19, "10", "305", "3.3.73.70.00", "01", "310", "000", 500'000),
        line(20, "10", "306", "3.3.90.32.00", "01", "310", "000", 300'000),
        line(21, "10", "122", "3.1.90.11.00", "01", "310", "000", 5'500'000),
        line(22, "10", "122", "3.1.90.13.00", "01", "310", "000", 1'200'000),
        line(23, "10", "122", "3.1.91.13.00", "01", "310", "000", 1'600'000),
        line(24, "10", "122", "3.1.90.01.00", "01", "310", "000", 2'100'000),
        line(25, "10", "122", "3.1.90.03.00", "01", "310", "000", 800'000),
        line(26, "10", "122", "3.1.90.08.00", "01", "310", "000", 300'000),
        line(27, "10", "122", "3.3.90.47.12", "01", "310", "000", 450'000),
        line(28, "10", "122", "3.3.90.39.00", "01", "110", "000", 900'000),
        line(29, "10", "122", "3.3.90.39.00", "01", "112", "000", 700'000),
        line(30, "10", "122", "3.3.90.39.00", "01", "113", "000", 400'000),
        line(31, "10", "122", "3.3.90.39.00", "01", "370", "000", 350'000),
        line(32, "10", "122", "3.1.90.01.00", "01", "370", "000", 250'000),
        line(33, "10", "122", "3.3.90.39.00", "03", "310", "000", 800'000),
        line(34, "10", "122", "3.3.90.39.00", "03", "310", "001", 300'000),
        line(35, "10", "122", "3.3.90.39.00", "04", "310", "000", 500'000),
        line(36, "10", "122", "3.3.90.39.00", "01", "313", "000", 200'000),
        line(37, "10", "122", "3.3.90.39.00", "01", "311", "000", 200'000),
        line(38, "10", "122", "3.3.74.70.00", "01", "310", "000", 300'000),
        line(39, "10", "122", "3.3.90.59.00", "01", "310", "000", 100'000),
        // Atypical subfunctions of health, and education subfunctions (left out).
        line(41, "10", "121", "3.3.90.39.00", "01", "310", "000", 250'000),
        line(42, "10", "126", "3.3.90.40.00", "01", "310", "000", 600'000),
        line(43, "10", "128", "3.3.90.39.00", "05", "305", "000", 150'000),
        line(44, "10", "131", "3.3.90.39.00", "01", "310", "000", 120'000),
        line(45, "10", "244", "3.3.90.32.00", "01", "310", "000", 200'000),
        line(46, "10", "272", "3.1.90.01.00", "01", "310", "000", 900'000),
        line(47, "10", "846", "3.3.90.93.00", "01", "310", "000", 50'000),
        line(48, "10", "361", "3.3.90.30.00", "01", "310", "000", 400'000),
        line(49, "10", "365", "3.3.90.39.00", "01", "310", "000", 300'000),
        // Other functions.
        line(50, "12", "361", "3.1.90.11.00", "01", "220", "000", 35'000'000),
        line(51, "04", "122", "3.1.90.11.00", "01", "110", "000", 20'000'000),
        line(52, "15", "451", "4.4.90.51.00", "01", "110", "000", 8'000'000),
        line(53, "08", "244", "3.3.90.48.00", "01", "510", "000", 3'000'000),
    };
}

}  // namespace

const std::vector<RevenueItem>& revenueSpecs()
{
    static const std::vector<RevenueItem> specs = buildRevenues();
    return specs;
}

const std::vector<AppropriationSpec>& appropriationSpecs()
{
    static const std::vector<AppropriationSpec> specs = buildAppropriations();
    return specs;
}

const std::vector<CodeName>& sourceGroups()
{
    static const std::vector<CodeName> rows = {
        {QStringLiteral("01"), QStringLiteral("TESOURO")},
        {QStringLiteral("02"), QStringLiteral("TRANSFERÊNCIAS E CONVÊNIOS ESTADUAIS-VINCULADOS")},
        {QStringLiteral("03"), QStringLiteral("RECURSOS PRÓPRIOS DE FUNDOS ESPECIAIS DE DESPESA-VINCULADOS")},
        {QStringLiteral("04"), QStringLiteral("RECURSOS PRÓPRIOS DA ADMINISTRAÇÃO INDIRETA")},
        {QStringLiteral("05"), QStringLiteral("TRANSFERÊNCIAS E CONVÊNIOS FEDERAIS-VINCULADOS")},
        {QStringLiteral("06"), QStringLiteral("OUTRAS FONTES DE RECURSOS")},
        {QStringLiteral("07"), QStringLiteral("OPERAÇÕES DE CRÉDITO")},
    };
    return rows;
}

const std::vector<ApplicationCode>& applicationCodes()
{
    // Every code the demo journal uses has its name.
    static const std::vector<ApplicationCode> rows = {
        {QStringLiteral("110"), QStringLiteral("000"), QStringLiteral("GERAL")},
        {QStringLiteral("112"), QStringLiteral("000"), QStringLiteral("IMPOSTOS E TRANSFERÊNCIAS - SAÚDE")},
        {QStringLiteral("113"), QStringLiteral("000"),
         QStringLiteral("IMPOSTOS E TRANSFERÊNCIAS - SAÚDE - EXERCÍCIOS ANTERIORES")},
        {QStringLiteral("220"), QStringLiteral("000"), QStringLiteral("ENSINO - FUNDEB")},
        {QStringLiteral("300"), QStringLiteral("000"), QStringLiteral("SAÚDE - GERAL")},
        {QStringLiteral("301"), QStringLiteral("000"), QStringLiteral("SAÚDE - ATENÇÃO PRIMÁRIA")},
        {QStringLiteral("302"), QStringLiteral("000"), QStringLiteral("SAÚDE - ATENÇÃO ESPECIALIZADA")},
        {QStringLiteral("303"), QStringLiteral("000"), QStringLiteral("SAÚDE - VIGILÂNCIA EM SAÚDE")},
        {QStringLiteral("304"), QStringLiteral("000"), QStringLiteral("SAÚDE - ASSISTÊNCIA FARMACÊUTICA")},
        {QStringLiteral("305"), QStringLiteral("000"), QStringLiteral("SAÚDE - GESTÃO DO SUS")},
        {QStringLiteral("306"), QStringLiteral("000"), QStringLiteral("SAÚDE - ESTRUTURAÇÃO DA REDE")},
        {QStringLiteral("310"), QStringLiteral("000"), QStringLiteral("SAÚDE - RECURSOS PRÓPRIOS")},
        {QStringLiteral("310"), QStringLiteral("001"), QStringLiteral("SAÚDE - RECURSOS PRÓPRIOS - FUNDO MUNICIPAL")},
        {QStringLiteral("311"), QStringLiteral("000"), QStringLiteral("SAÚDE - RECURSOS PRÓPRIOS - RESTOS A PAGAR")},
        {QStringLiteral("312"), QStringLiteral("000"), QStringLiteral("SAÚDE - TRANSFERÊNCIAS ESTADUAIS")},
        {QStringLiteral("313"), QStringLiteral("000"), QStringLiteral("SAÚDE - COMPENSAÇÕES FINANCEIRAS")},
        {QStringLiteral("351"), QStringLiteral("000"), QStringLiteral("SAÚDE - OPERAÇÕES DE CRÉDITO")},
        {QStringLiteral("361"), QStringLiteral("000"), QStringLiteral("SAÚDE - ALIENAÇÃO DE BENS")},
        {QStringLiteral("370"), QStringLiteral("000"), QStringLiteral("SAÚDE - EMENDAS PARLAMENTARES")},
        {QStringLiteral("510"), QStringLiteral("000"), QStringLiteral("ASSISTÊNCIA SOCIAL - GERAL")},
    };
    return rows;
}

const std::vector<Subfunction>& subfunctions()
{
    static const std::vector<Subfunction> rows = {
        {QStringLiteral("121"), QStringLiteral("04"), QStringLiteral("PLANEJAMENTO E ORÇAMENTO")},
        {QStringLiteral("122"), QStringLiteral("04"), QStringLiteral("ADMINISTRAÇÃO GERAL")},
        {QStringLiteral("126"), QStringLiteral("04"), QStringLiteral("TECNOLOGIA DA INFORMAÇÃO")},
        {QStringLiteral("128"), QStringLiteral("04"), QStringLiteral("FORMAÇÃO DE RECURSOS HUMANOS")},
        {QStringLiteral("131"), QStringLiteral("04"), QStringLiteral("COMUNICAÇÃO SOCIAL")},
        {QStringLiteral("244"), QStringLiteral("08"), QStringLiteral("ASSISTÊNCIA COMUNITÁRIA")},
        {QStringLiteral("272"), QStringLiteral("09"), QStringLiteral("PREVIDÊNCIA DO REGIME ESTATUTÁRIO")},
        {QStringLiteral("301"), QStringLiteral("10"), QStringLiteral("ATENÇÃO BÁSICA")},
        {QStringLiteral("302"), QStringLiteral("10"), QStringLiteral("ASSISTÊNCIA HOSPITALAR E AMBULATORIAL")},
        {QStringLiteral("303"), QStringLiteral("10"), QStringLiteral("SUPORTE PROFILÁTICO E TERAPÊUTICO")},
        {QStringLiteral("304"), QStringLiteral("10"), QStringLiteral("VIGILÂNCIA SANITÁRIA")},
        {QStringLiteral("305"), QStringLiteral("10"), QStringLiteral("VIGILÂNCIA EPIDEMIOLÓGICA")},
        {QStringLiteral("306"), QStringLiteral("10"), QStringLiteral("ALIMENTAÇÃO E NUTRIÇÃO")},
        {QStringLiteral("361"), QStringLiteral("12"), QStringLiteral("ENSINO FUNDAMENTAL")},
        {QStringLiteral("365"), QStringLiteral("12"), QStringLiteral("EDUCAÇÃO INFANTIL")},
        {QStringLiteral("451"), QStringLiteral("15"), QStringLiteral("INFRA-ESTRUTURA URBANA")},
        {QStringLiteral("846"), QStringLiteral("28"), QStringLiteral("OUTROS ENCARGOS ESPECIAIS")},
    };
    return rows;
}

const std::vector<CodeName>& classifications()
{
    static const std::vector<CodeName> rows = {
        {QStringLiteral("3.1.90.01.00"), QStringLiteral("APOSENTADORIAS DO RPPS, RESERVA E REFORMAS")},
        {QStringLiteral("3.1.90.01.01"), QStringLiteral("APOSENTADORIAS - PESSOAL CIVIL")},
        {QStringLiteral("3.1.90.03.00"), QStringLiteral("PENSÕES DO RPPS E DO MILITAR")},
        {QStringLiteral("3.1.90.08.00"), QStringLiteral("OUTROS BENEFÍCIOS ASSISTENCIAIS DO SERVIDOR")},
        {QStringLiteral("3.1.90.11.00"), QStringLiteral("VENCIMENTOS E VANTAGENS FIXAS - PESSOAL CIVIL")},
        {QStringLiteral("3.1.90.11.01"), QStringLiteral("VENCIMENTOS E SALÁRIOS")},
        {QStringLiteral("3.1.90.13.00"), QStringLiteral("OBRIGAÇÕES PATRONAIS")},
        {QStringLiteral("3.1.91.13.00"), QStringLiteral("OBRIGAÇÕES PATRONAIS - INTRA OFSS")},
        {QStringLiteral("3.1.91.13.10"), QStringLiteral("CONTRIBUIÇÃO PATRONAL AO RPPS - INTRA OFSS")},
        {QStringLiteral("3.1.91.13.12"), QStringLiteral("APORTE PARA COBERTURA DO DÉFICIT ATUARIAL")},
        {QStringLiteral("3.3.50.43.00"), QStringLiteral("SUBVENÇÕES SOCIAIS")},
        {QStringLiteral("3.3.71.70.00"), QStringLiteral("RATEIO PELA PARTICIPAÇÃO EM CONSÓRCIO PÚBLICO")},
        {QStringLiteral("3.3.73.70.00"), QStringLiteral("RATEIO - CONSÓRCIO PÚBLICO - ART. 25 LC 141")},
        {QStringLiteral("3.3.74.70.00"), QStringLiteral("RATEIO - CONSÓRCIO PÚBLICO - DEMAIS RECURSOS")},
        {QStringLiteral("3.3.90.30.00"), QStringLiteral("MATERIAL DE CONSUMO")},
        {QStringLiteral("3.3.90.30.07"), QStringLiteral("GÊNEROS DE ALIMENTAÇÃO")},
        {QStringLiteral("3.3.90.30.09"), QStringLiteral("MATERIAL FARMACOLÓGICO")},
        {QStringLiteral("3.3.90.32.00"), QStringLiteral("MATERIAL, BEM OU SERVIÇO PARA DISTRIBUIÇÃO GRATUITA")},
        {QStringLiteral("3.3.90.36.00"), QStringLiteral("OUTROS SERVIÇOS DE TERCEIROS - PESSOA FÍSICA")},
        {QStringLiteral("3.3.90.39.00"), QStringLiteral("OUTROS SERVIÇOS DE TERCEIROS - PESSOA JURÍDICA")},
        {QStringLiteral("3.3.90.39.05"), QStringLiteral("SERVIÇOS TÉCNICOS PROFISSIONAIS")},
        {QStringLiteral("3.3.90.39.50"), QStringLiteral("SERVIÇOS MÉDICO-HOSPITALARES E LABORATORIAIS")},
        {QStringLiteral("3.3.90.40.00"), QStringLiteral("SERVIÇOS DE TECNOLOGIA DA INFORMAÇÃO")},
        {QStringLiteral("3.3.90.47.12"), QStringLiteral("CONTRIBUIÇÃO PARA O PIS/PASEP")},
        {QStringLiteral("3.3.90.48.00"), QStringLiteral("OUTROS AUXÍLIOS FINANCEIROS A PESSOAS FÍSICAS")},
        {QStringLiteral("3.3.90.93.00"), QStringLiteral("INDENIZAÇÕES E RESTITUIÇÕES")},
        {QStringLiteral("3.3.90.59.00"), QStringLiteral("PENSÕES ESPECIAIS")},
        {QStringLiteral("4.4.90.51.00"), QStringLiteral("OBRAS E INSTALAÇÕES")},
        {QStringLiteral("4.4.90.52.00"), QStringLiteral("EQUIPAMENTOS E MATERIAL PERMANENTE")},
    };
    return rows;
}

const QStringList& suppliers()
{
    static const QStringList names = {
        QStringLiteral("FOLHA DE PAGAMENTO - SAÚDE"),
        QStringLiteral("HOSPITAL BENEFICENTE SANTA VELMORA"),
        QStringLiteral("DISTRIBUIDORA DE MEDICAMENTOS BOA VIDA LTDA"),
        QStringLiteral("LABORATÓRIO ANÁLISES CLÍNICAS SERRANO LTDA"),
        QStringLiteral("CONSÓRCIO INTERMUNICIPAL DE SAÚDE DO VALE"),
        QStringLiteral("INSTITUTO DE PREVIDÊNCIA MUNICIPAL"),
        QStringLiteral("COMERCIAL DE ALIMENTOS PRIMAVERA LTDA"),
        QStringLiteral("AUTO POSTO CENTRAL LTDA"),
        QStringLiteral("TECNOLOGIA E SISTEMAS HORIZONTE LTDA"),
        QStringLiteral("CLÍNICA DE IMAGEM SÃO LUCAS LTDA"),
        QStringLiteral("MARIA APARECIDA DOS SANTOS"),
        QStringLiteral("CONSTRUTORA ALVORADA LTDA"),
    };
    return names;
}

QString modalityOf(const QString& catec)
{
    return catec.mid(4, 2);
}

QString formattedRevenueCode(const QString& code)
{
    // 8 digits + 4 detail digits, grouped 4.2.2.2.2.
    const QString digits = QString(code + QStringLiteral("0000")).left(12);
    return digits.left(4) + QLatin1Char('.') + digits.mid(4, 2) + QLatin1Char('.') + digits.mid(6, 2) + QLatin1Char('.')
           + digits.mid(8, 2) + QLatin1Char('.') + digits.mid(10, 2);
}

}  // namespace velmora::suitedb::detail
