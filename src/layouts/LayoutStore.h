#pragma once
// The stored layouts of one report in RB_RELATORIOS (PASTA 0), and the operations the
// printed statements and the layout manager share: the default layout to print with
// and the import of a layout file dropped into the layout folders.
//
// Every write runs in one transaction of its own on the given attachment: committed
// when every row went in, rolled back (and the error passed on) otherwise.
//
// The suite's own report designer keeps its templates in the same table under the same
// names. A row whose bytes do not carry our format's tag (report::Template::isTemplate)
// is another program's: listed, never loaded, never changed, never one of our defaults.
//
//   LayoutStore store(att, {"DMQUADROSAUDE1", "PPRELATORIO", db});
//   const LayoutPadrao padrao = carregarLayoutPadrao(store, chooser);
//   if (padrao.linha)
//       report.setTemplate(report::Template::load(padrao.linha->layout));

#include "platform/firebird/Firebird.h"
#include "platform/report/Template.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::layouts {

struct LayoutKey {
    QString formulario;  // owning module or layout group; stored upper case
    QString componente;  // the report; stored upper case
    int db = -1;         // entity number of a shared database; -1 when not shared
};

struct LayoutRow {
    std::int64_t pk = 0;
    int codigo = 0;
    QString nome;
    QDateTime modificado;
    QByteArray layout;
    bool padrao = false;
    bool fornecido = false;  // CHAVE_TAVRENA set: supplied with the suite, only copied
    bool alheio = false;     // made by another program: only listed, and deleted when asked
};

// The bytes as a template; a blob or file that is not one, or one from a newer format
// version, throws report::ReportError (InvalidInput) with a Portuguese message.
report::Template readLayout(const QByteArray& bytes);

// "DD/MM/YYYY HH:MM", as the lists show MODIFICADO.
QString dataHora(const QDateTime& moment);

// The bytes of a layout file: regular files only (a device or a pipe would never end),
// of at most kTamanhoMaximoArquivo bytes. Throws Error (InvalidInput) with a Portuguese line.
inline constexpr qint64 kTamanhoMaximoArquivo = 16 * 1024 * 1024;
QByteArray lerArquivoLayout(const QString& caminho);

// The name proposed for saving a layout to a file: the name without , . : / \ * - ´ "
// ( ) [ ] { } |, followed by the layout file extension.
QString nomeArquivoProposto(const QString& nome);
// The extension of this program's layout files, with its dot.
inline const QString kExtensao = QStringLiteral(".vrl");

class LayoutStore {
public:
    LayoutStore(fb::Attachment& att, LayoutKey key);

    const LayoutKey& key() const { return key_; }
    fb::Attachment& attachment() { return *att_; }

    // Every layout of the report, ordered by NOME; none on a database without the table.
    std::vector<LayoutRow> rows();
    // Our layouts marked default, ordered by NOME.
    std::vector<LayoutRow> defaults();

    // A manager's new row: PADRAO "N" unless told, CODIGO the next free code.
    std::int64_t insert(const QString& nome, const QByteArray& layout, bool padrao = false);
    // The only default from now on (the import): every other layout of ours loses its mark.
    std::int64_t insertAsDefault(const QString& nome, const QByteArray& layout);
    void rename(std::int64_t pk, const QString& nome);
    void setLayout(std::int64_t pk, const QByteArray& layout);
    void setPadrao(std::int64_t pk);  // other rows keep their marks
    // False when no row of the report has that name.
    bool removeByName(const QString& nome);
    // Every layout of ours loses the default mark: the built-in one prints.
    void clearPadrao();

private:
    struct Columns {
        bool table = false;
        bool pk = false;
        bool db = false;
    };
    const Columns& columns();
    bool scoped();  // the entity filter applies: a shared database with a DB column
    QString where();
    fb::Params params();
    std::vector<LayoutRow> select(const QString& extra);
    void clearOurMarks(fb::Transaction& tr);
    std::int64_t insertIn(fb::Transaction& tr, const QString& nome, const QByteArray& layout, bool padrao,
                          bool nextCode);

    fb::Attachment* att_;
    LayoutKey key_;
    std::optional<Columns> columns_;
};

// Which of several default layouts to print with (index into the list); the desktop
// asks, the command line takes the newest.
using LayoutChooser = std::function<std::size_t(const std::vector<LayoutRow>&)>;
std::size_t newestLayout(const std::vector<LayoutRow>& rows);

struct LayoutPadrao {
    std::optional<LayoutRow> linha;  // none: the built-in layout prints
    QStringList alheios;             // names of another program's rows marked default, not used
};

// The default stored layout of the report: none (the built-in one prints), the only one
// of ours, or the one `choose` picks among several of ours. Its bytes are checked
// (readLayout): our own damaged layout is refused, never skipped.
LayoutPadrao carregarLayoutPadrao(LayoutStore& store, const LayoutChooser& choose);

// The one line that says another program's default layouts were not used; empty for none.
QString avisoLayoutsAlheios(const QStringList& nomes);

// Stores the file `arquivo` of each folder (in the order given) as the report's single
// default, named `arquivo` (read by lerArquivoLayout), then renames it to "_IMPORTADO_" + `arquivo` so that it is
// imported once. `check` refuses a layout that cannot print the report (throws). A file
// that is refused stays where it is and nothing is stored. Returns how many were stored.
int importarArquivoLayout(LayoutStore& store, const QStringList& pastas, const QString& arquivo,
                          const std::function<void(const report::Template&)>& check = {});

}  // namespace velmora::layouts
