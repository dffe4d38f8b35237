#pragma once
// Suite databases for the data-layer tests. Building the schema is slow, so each
// variant is built once per test program into a model file and every test gets
// its own copy of that file (a copy of a detached database is a database).

#include "suitedb/SuiteDatabase.h"

#include "TempDatabase.h"

#include "platform/firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <map>
#include <stdexcept>
#include <tuple>

namespace velmora::testing {

inline fb::ConnectParams parametrosTeste(const QString& caminho)
{
    fb::ConnectParams p;
    p.database = caminho;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("embedded");
    return p;
}

// Path of the model file for the options, built on first use and removed at exit.
inline QString modeloSuite(const suitedb::SchemaOptions& o)
{
    struct Modelos {
        std::map<std::tuple<bool, bool, int>, QString> arquivos;
        ~Modelos()
        {
            for (const auto& [k, caminho] : arquivos)
                QFile::remove(caminho);
        }
    };
    static Modelos modelos;
    const auto chave = std::make_tuple(o.sharedDatabase, o.logTrigger, o.nroScript);
    auto it = modelos.arquivos.find(chave);
    if (it != modelos.arquivos.end())
        return it->second;
    const QString caminho = testTmpDir() + QStringLiteral("/modelo-")
                            + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb");
    {
        fb::Attachment att = fb::Attachment::create(parametrosTeste(caminho));
        suitedb::applySchema(att, o);
        att.detach();
    }
    modelos.arquivos[chave] = caminho;
    return caminho;
}

// A copy of the model at `caminho` (any folder; created when missing), removed at the end.
class CopiaSuite {
public:
    CopiaSuite(const suitedb::SchemaOptions& o, QString caminho = {}) : caminho_(std::move(caminho))
    {
        if (caminho_.isEmpty())
            caminho_ = testTmpDir() + QStringLiteral("/suite-") + QUuid::createUuid().toString(QUuid::Id128).left(12)
                       + QStringLiteral(".fdb");
        QDir().mkpath(QFileInfo(caminho_).absolutePath());
        QFile::remove(caminho_);
        if (!QFile::copy(modeloSuite(o), caminho_))
            throw std::runtime_error("cannot copy the model database");
        QFile::setPermissions(caminho_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        att_ = fb::Attachment::attach(params());
    }
    ~CopiaSuite()
    {
        try {
            if (att_.isConnected())
                att_.detach();
        } catch (...) {}
        QFile::remove(caminho_);
    }
    CopiaSuite(const CopiaSuite&) = delete;
    CopiaSuite& operator=(const CopiaSuite&) = delete;

    fb::Attachment& att() { return att_; }
    const QString& caminho() const { return caminho_; }
    fb::ConnectParams params() const { return parametrosTeste(caminho_); }

private:
    QString caminho_;
    fb::Attachment att_;
};

}  // namespace velmora::testing
