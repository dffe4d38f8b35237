#include "Arguments.h"

// Set by the build from the installation's data folder.
#ifndef VELMORA_GUIA
#define VELMORA_GUIA "/usr/share/doc/velmora/guia.md"
#endif

namespace velmora::quadros {

namespace {

const char* kFooter = "Situações de saída:\n"
                      "  0  sucesso\n"
                      "  1  erro inesperado\n"
                      "  2  argumentos inválidos\n"
                      "  3  base de dados não encontrada ou inacessível\n"
                      "  4  acesso negado (usuário, senha ou permissão do arquivo)\n"
                      "  5  erro do banco de dados (tabela ou coluna ausente, etc.)\n"
                      "  6  quadro recusado: o diário não chega à data final\n"
                      "  7  falha ao gravar a saída\n"
                      "  8  sessão recusada\n"
                      "  9  publicação não autorizada (portal desligado ou usuário sem permissão)\n"
                      "  10 --criticas encontrou erro (os avisos sozinhos terminam com 0)\n"
                      "\n"
                      "Usuário e senha do banco: seção [VELMORA] do VORN.INI (Usuario_Banco, Senha_Banco)\n"
                      "ou as variáveis VELMORA_DB_USER e VELMORA_DB_PASSWORD. O VORN.INI é lido de\n"
                      "~/.config/velmora/, depois de /etc/velmora/ e da pasta do programa.\n"
                      "Guia do usuário: man velmora-quadros, ou " VELMORA_GUIA ".";

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments)
{
    Options o;
    std::string unidade = "1";
    CLI::App app{"velmora-quadros: gera os quadros da saúde (Audesp) a partir da base do exercício.",
                 "velmora-quadros"};
    cli::prepare(app);
    app.add_option("--quadro", o.quadro, "1, 2, 3, 5, uma lista (1,5) ou todos (padrão: todos)")->type_name("QUADRO");
    app.add_option("--periodo", o.periodo, "T1 a T4 (trimestres) ou Q1 a Q3 (quadrimestres) do exercício")
        ->type_name("PERÍODO");
    app.add_option("--inicio", o.inicio, "data inicial (com --fim, no lugar de --periodo)")->type_name("dd/mm/aaaa");
    app.add_option("--fim", o.fim, "data final")->type_name("dd/mm/aaaa");
    app.add_option("--unidade", unidade, "1 (R$ 1) ou 1000 (R$ 1000); padrão 1")->type_name("1|1000");
    app.add_option(
           "--formato", o.formato,
           "texto, csv, json, xlsx, pdf ou png (padrão: texto;\npng: o gráfico dos 15 % por período, com --periodo)")
        ->type_name("FORMATO");
    app.add_option("--saida", o.saida,
                   "arquivo ou pasta de saída (padrão: a saída padrão;\n"
                   "em pdf e xlsx, a pasta atual)")
        ->type_name("ARQUIVO|PASTA");
    app.add_option("--banco", o.banco, "/caminho/VORN2025.FDB, servidor:/caminho ou\nservidor/porta:/caminho")
        ->type_name("BANCO");
    app.add_option("--sessao", o.sessao, "arquivo de sessão entregue pelo módulo principal")->type_name("ARQUIVO");
    app.add_option("--entidade", o.entidade,
                   "numa base compartilhada: o número (DB) da entidade, ou todas\n(um conjunto por entidade e um "
                   "consolidado, em arquivos)")
        ->type_name("N|todas");
    app.add_flag("--demo", o.demo, "usa a base de demonstração (criada no primeiro uso)");
    app.add_flag("--publicar", o.publicar,
                 "publica cada quadro no Portal da Transparência (precisa de\n--sessao; com --inicio/--fim, as datas "
                 "devem ser as de um\ntrimestre ou quadrimestre)");
    app.add_flag("--grafico", o.grafico,
                 "com o Quadro 5 em PDF (ou --publicar): uma página a mais com o\ngráfico dos 15 % por período "
                 "(precisa de --periodo)");
    app.add_option("--assinaturas-exportar", o.assinaturasExportar,
                   "grava as assinaturas dos relatórios no arquivo (JSON;\n\"-\": a saída padrão) e termina")
        ->type_name("ARQUIVO");
    app.add_option("--assinaturas-importar", o.assinaturasImportar,
                   "substitui as assinaturas dos relatórios pelas do arquivo\n(JSON) e termina")
        ->type_name("ARQUIVO");
    auto* exportar = app.add_option("--layout-exportar", o.layoutExportar,
                                    "grava no arquivo o layout com que o --quadro é\nimpresso (o padrão guardado ou o "
                                    "original) e termina")
                         ->type_name("ARQUIVO");
    app.add_option("--layout-importar", o.layoutImportar,
                   "guarda o arquivo de layout como o único padrão do\n--quadro e termina")
        ->type_name("ARQUIVO")
        ->excludes(exportar);
    app.add_option(
           "--assinar-certificado", o.assinarCertificado,
           "assina os PDFs (--formato pdf e --publicar) com o\ncertificado PKCS#12 (.pfx ou .p12) do arquivo; a senha\n"
           "vem de VELMORA_CERTIFICADO_SENHA ou é pedida no terminal")
        ->type_name("ARQUIVO");
    app.add_flag("--criticas", o.criticas,
                 "confere os quadros do período (entre quadros, com o diário, dados,\ncobertura e o mínimo de 15 %) "
                 "e lista as críticas em texto,\ncsv ou json");
    app.add_option("--rastrear", o.rastrear,
                   "com um só --quadro: lista os lançamentos que somam o valor da\ncélula (como na saída json: "
                   "QUADRO5A:1:VALOR1), ou os valores\ndos quadros de que ele é calculado, em texto, csv ou json")
        ->type_name("TABELA:LINHA:CAMPO");
    app.add_flag("--silencioso", o.silencioso, "sem progresso nem a lista do que foi gravado");
    app.add_flag("--detalhes", o.detalhes, "numa falha, mostra também o texto original do Firebird");
    app.footer(kFooter);

    cli::parse(app, arguments);
    if (unidade == "1" || unidade == "1000")
        o.unidade = std::stoi(unidade);
    else
        throw InvalidArguments("Unidade inválida: \"" + unidade + "\". Use 1 ou 1000.");
    return o;
}

}  // namespace velmora::quadros
