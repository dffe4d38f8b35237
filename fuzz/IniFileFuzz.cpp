// VORN.INI is edited by hand and written by the Windows suite.
#include "FuzzCheck.h"

#include "config/IniFile.h"

#include <QList>
#include <QPair>

using namespace velmora;
using velmora::config::IniFile;

namespace {

using Values = QList<QPair<QPair<QString, QString>, QString>>;

// Every lookup reparses the file: a few dozen keys keep the runs quick and still see
// every kind of line.
constexpr qsizetype kKeysCompared = 48;

Values everyValue(const IniFile& ini)
{
    Values out;
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section)) {
            if (out.size() >= kKeysCompared)
                return out;
            fuzz::check(ini.hasKey(section, key), "a listed key is found", section + QLatin1Char('/') + key);
            out.append({{section, key}, ini.readString(section, key)});
        }
    return out;
}

// Writing one key changes that key and no other.
void checkWrite(const IniFile& original, const Values& before, const QString& section, const QString& key)
{
    // Not at the end of the text: a cut multi-byte sequence there would read differently.
    const QString value = QStringLiteral("valor 1 ç.");
    IniFile ini = original;
    ini.writeString(section, key, value);
    const IniFile back = IniFile::fromBytes(ini.toBytes());
    fuzz::check(back.readString(section, key) == value, "a written key reads back", section + QLatin1Char('/') + key);
    for (const auto& [where, old] : before) {
        if (where.first.compare(section, Qt::CaseInsensitive) == 0
            && where.second.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        fuzz::check(back.readString(where.first, where.second) == old, "writing a key leaves the others as they were",
                    where.first + QLatin1Char('/') + where.second);
    }
}

bool writable(const QString& name)
{
    return !name.trimmed().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const IniFile ini = IniFile::fromBytes(bytes);
    fuzz::check(ini.toBytes() == bytes, "a file read and written unchanged keeps every byte");
    const Values before = everyValue(ini);

    const QStringList sections = ini.sections();
    for (const QString& section : sections) {
        if (!writable(section))
            continue;
        for (const QString& key : ini.keys(section))
            if (writable(key)) {
                checkWrite(ini, before, section, key);
                break;
            }
        if (!ini.hasKey(section, QStringLiteral("ChaveNovaFuzz")))
            checkWrite(ini, before, section, QStringLiteral("ChaveNovaFuzz"));
        break;
    }
    if (!ini.hasSection(QStringLiteral("SecaoNovaFuzz")))
        checkWrite(ini, before, QStringLiteral("SecaoNovaFuzz"), QStringLiteral("Chave"));
    return 0;
}
