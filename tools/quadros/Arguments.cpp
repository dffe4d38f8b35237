#include "Arguments.h"

#include <CLI/CLI.hpp>

namespace velmora::quadros {

namespace {

const char* kExitStatuses = "Situações de saída:\n"
                            "  0  sucesso\n"
                            "  1  erro inesperado\n"
                            "  2  argumentos inválidos\n"
                            "  3  base de dados não encontrada ou inacessível\n"
                            "  4  acesso negado (usuário ou senha do banco de dados)\n"
                            "  5  erro do banco de dados (tabela ou coluna ausente, etc.)\n"
                            "  6  quadro recusado: o diário não chega ao mês da data final\n"
                            "  7  falha ao gravar a saída\n"
                            "  8  sessão recusada\n"
                            "  9  publicação não autorizada (portal desligado ou usuário sem permissão)\n"
                            "\n"
                            "Usuário e senha do banco: seção [VELMORA] do VORN.INI (Usuario_Banco, Senha_Banco)\n"
                            "ou as variáveis VELMORA_DB_USER e VELMORA_DB_PASSWORD.";

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments)
{
    Options o;
    CLI::App cli{"velmora-quadros: gera os quadros da saúde (Audesp) a partir da base do exercício.",
                 "velmora-quadros"};
    cli.get_formatter()->label("OPTIONS", "OPÇÕES");
    cli.get_formatter()->label("REQUIRED", "OBRIGATÓRIO");
    cli.get_formatter()->label("Usage", "Uso");
    cli.get_formatter()->label("TEXT", "TEXTO");
    cli.get_formatter()->label("INT", "NÚMERO");
    cli.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
    cli.add_option("--quadro", o.quadro, "1, 2, 3, 5 ou todos (padrão: todos)");
    cli.add_option("--periodo", o.periodo, "T1 a T4 (trimestres) ou Q1 a Q3 (quadrimestres) do exercício");
    cli.add_option("--inicio", o.inicio, "data inicial dd/mm/aaaa (com --fim, no lugar de --periodo)");
    cli.add_option("--fim", o.fim, "data final dd/mm/aaaa");
    cli.add_option("--unidade", o.unidade, "1 (R$ 1) ou 1000 (R$ 1000); padrão 1");
    cli.add_option("--formato", o.formato,
                   "texto, csv, json, xlsx ou pdf (padrão: texto); pdf: um arquivo quadroN.pdf por quadro");
    cli.add_option("--saida", o.saida, "arquivo ou pasta de saída (padrão: a saída padrão)");
    cli.add_option("--banco", o.banco,
                   "base de dados: /caminho/VORN2025.FDB, servidor:/caminho ou servidor/porta:/caminho");
    cli.add_option("--sessao", o.sessao, "arquivo de sessão entregue pelo módulo principal");
    cli.add_flag("--demo", o.demo, "usa a base de demonstração (criada no primeiro uso)");
    cli.add_flag("--publicar", o.publicar,
                 "publica cada quadro no Portal da Transparência (precisa de --sessao; com --inicio/--fim, as "
                 "datas devem ser as de um trimestre ou quadrimestre)");
    cli.add_option("--assinaturas-exportar", o.assinaturasExportar,
                   "grava as assinaturas dos relatórios no arquivo (JSON; \"-\": a saída padrão) e sai");
    cli.add_option("--assinaturas-importar", o.assinaturasImportar,
                   "substitui as assinaturas dos relatórios pelas do arquivo (JSON) e sai");
    cli.add_option("--assinar-certificado", o.assinarCertificado,
                   "assina os PDFs (--formato pdf e --publicar) com o certificado PKCS#12 (.pfx ou .p12) do "
                   "arquivo; a senha vem de VELMORA_CERTIFICADO_SENHA ou é pedida no terminal");
    cli.footer(kExitStatuses);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        throw HelpRequested{cli.help()};
    } catch (const CLI::ParseError& e) {
        throw InvalidArguments(e.what());
    }
    return o;
}

}  // namespace velmora::quadros
