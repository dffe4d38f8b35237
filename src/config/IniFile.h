#pragma once
// The suite's INI settings file.
//
// Section and key names are compared without regard to letter case, the way the
// Windows suite reads the same file. Writing a key changes only that key's value:
// comments, order, blank lines, line endings and the bytes of every other line stay
// as they were. A new key goes at the end of its section, a new section at the end
// of the file. Files written by the Windows suite are WIN1252; they are read as
// such when they are not valid UTF-8, and new values are written back in the same
// encoding.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::config {

class IniFile {
public:
    IniFile() = default;
    // A missing or unreadable file gives an empty settings file (every key takes its default).
    static IniFile load(const QString& path);
    static IniFile fromBytes(const QByteArray& bytes);

    // The value trimmed, without one pair of enclosing quotes; `padrao` when absent.
    QString readString(const QString& section, const QString& key, const QString& padrao = {}) const;
    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Sets the value in place; throws Error for a value or name holding a line break
    // or a name that cannot be a key ("=" in a key, "]" in a section).
    void writeString(const QString& section, const QString& key, const QString& value);

    // Every key of `upper` replaces or joins this file's, value as written there
    // (quotes and all): the layers of the settings, the stronger one last.
    void overlay(const IniFile& upper);

    QByteArray toBytes() const;
    // Writes the file; throws Error when it cannot be written.
    void save(const QString& path) const;

    bool isWin1252() const { return win1252_; }

private:
    struct Line {
        QByteArray bytes;   // content without the line ending
        QByteArray ending;  // "\r\n", "\n", "\r" or "" for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name;         // section or key name, trimmed
        QString value;        // raw value text after "=", untrimmed
        int valueOffset = 0;  // byte offset of the value inside the line
    };

    Parsed parse(const Line& line) const;
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;
    QByteArray newLineEnding() const;
    // Index of the header line of the first section with this name, or -1.
    int findSection(const QString& section) const;
    // Index of the key line inside the section starting at `header`, or -1.
    int findKey(int header, const QString& key) const;

    std::vector<Line> lines_;
    bool win1252_ = false;
    bool bom_ = false;
};

// A number as the settings and the session hand it over: blanks around the digits
// are allowed; anything else raises ConversionError with
// "'<texto>' não é um valor inteiro válido".
int toInteger(const QString& text);

}  // namespace velmora::config
