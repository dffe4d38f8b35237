/*
 * Turns the program's argument list into a DesktopOptions and supplies the text for --help.
 * parseOptions walks the list once, filling fields as it goes, and reports a problem only through
 * the error field: it neither prints nor exits, so a caller has to look at error before relying on
 * the other fields. helpText shares no table with the parser, so an option added or renamed in one
 * has to be changed in the other as well.
 */
#include "desktop/Options.h"

// Set by the build from the installation's data folder.
#ifndef VELMORA_GUIA
#define VELMORA_GUIA "/usr/share/doc/velmora/guia.md"
#endif

namespace velmora::desktop {

// Expects the program name at index 0 and skips it. When an option is repeated, the last value
// wins. After an error, fields set by earlier arguments keep their values.
DesktopOptions parseOptions(const QStringList& arguments)
{
    DesktopOptions o;
    // Qt's own options (-platform, -style ...) are taken out by QApplication first.
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Splits at the first equals sign only, so "--banco=/dados/a=b.fdb" gives the name
        // "--banco" and the value "/dados/a=b.fdb".
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        // Only the name is lowercased; the value keeps its case, which matters for file paths.
        const QString name = arg.toLower();
        // Captures i by reference: taking the value from the next argument advances the loop too,
        // so in "--banco X" the X is not parsed again as an option.
        auto takeValue = [&](QString& into) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    o.error = QStringLiteral("A opção %1 precisa de um valor (veja --help).").arg(arg);
                    return;
                }
                value = arguments[++i];
            }
            into = value;
        };
        if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("--ajuda"))
            o.help = true;
        else if (name == QLatin1String("--version") || name == QLatin1String("--versao"))
            o.version = true;
        else if (name == QLatin1String("--demo"))
            o.demo = true;
        else if (name == QLatin1String("--banco"))
            takeValue(o.banco);
        else if (name == QLatin1String("--sessao"))
            takeValue(o.sessao);
        else
            o.error = QStringLiteral("Opção desconhecida: %1 (veja --help).").arg(arguments[i]);
        // Stops at the first error, so a later argument cannot replace its message.
        if (!o.error.isEmpty())
            return o;
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (o.demo && !o.banco.isEmpty())
        o.error = QStringLiteral("Use --demo ou --banco, não os dois.");
    return o;
}

// The guide's path is joined in by literal concatenation, so VELMORA_GUIA must be defined as a
// quoted string.
QString helpText()
{
    return QStringLiteral("Uso: velmora [opções]\n"
                          "\n"
                          "Módulo Saúde (Plano de Contas Audesp): monta, visualiza, imprime e salva em PDF os\n"
                          "quadros 1, 2, 3 e 5 da saúde a partir da base do exercício.\n"
                          "\n"
                          "Opções:\n"
                          "  --demo              usa a base de demonstração (criada no primeiro uso em\n"
                          "                      ~/.local/share/velmora/demo ou em $VELMORA_DEMO_DIR)\n"
                          "                      com uma sessão de demonstração\n"
                          "  --banco CAMINHO     base de dados: /caminho/VORN2025.FDB, servidor:/caminho\n"
                          "                      ou servidor/porta:/caminho (no lugar do VORN.INI)\n"
                          "  --sessao ARQUIVO    arquivo de sessão entregue pelo módulo principal\n"
                          "  -h, --help, --ajuda mostra esta ajuda e sai\n"
                          "  --version           mostra a versão e sai\n"
                          "\n"
                          "Sem --banco nem --demo a base é a escolhida da última vez ou a do VORN.INI\n"
                          "(o ano em Ano e a pasta do código B). O VORN.INI é lido de\n"
                          "~/.config/velmora/ (ou $XDG_CONFIG_HOME/velmora/), depois de /etc/velmora/ e\n"
                          "da pasta do programa; $VELMORA_HOME indica uma pasta que substitui as três.\n"
                          "Quando a base não abre, o programa diz por quê e oferece abrir um arquivo,\n"
                          "um servidor ou a demonstração. Sem --sessao (e sem a demonstração) o programa\n"
                          "não abre: a sessão é entregue pelo módulo principal.\n"
                          "\n"
                          "Guia do usuário: " VELMORA_GUIA "; man velmora.\n");
}

}  // namespace velmora::desktop
