#include "platform/firebird/ClientLibrary.h"

#include "platform/firebird/EmbeddedRoot.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora::fb::detail {

ClientLibrary openClientLibrary(const QString& file)
{
    ClientLibrary lib;
    lib.file = file;
    // The library stays loaded for the life of the process: the engine it may
    // pull in registers exit handlers.
    void* handle = ::dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        lib.failure = why ? QString::fromLocal8Bit(why) : QStringLiteral("dlopen falhou");
        return lib;
    }
    using MasterFn = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<MasterFn>(::dlsym(handle, "fb_get_master_interface"));
    if (!getMaster) {
        lib.failure =
            QStringLiteral("%1 não tem a função fb_get_master_interface (versão anterior ao Firebird 3?)").arg(file);
        return lib;
    }
    // Before the master interface is asked for: the library reads its root then.
    useSharedEmbeddedRoot(handle);
    useOwnLockFolderWhenShut();
    lib.sqlcode = reinterpret_cast<ISC_LONG (*)(const ISC_STATUS*)>(::dlsym(handle, "isc_sqlcode"));
    lib.sqlstate = reinterpret_cast<void (*)(char*, const ISC_STATUS*)>(::dlsym(handle, "fb_sqlstate"));
    lib.master = getMaster();
    if (lib.master)
        lib.util = lib.master->getUtilInterface();
    if (!lib.master || !lib.util) {
        lib.master = nullptr;
        lib.failure = QStringLiteral("%1 não devolveu a interface principal do Firebird").arg(file);
    }
    return lib;
}

const ClientLibrary& clientLibrary()
{
    static const ClientLibrary lib = [] {
        QString file = qEnvironmentVariable("VELMORA_FBCLIENT");
        if (file.isEmpty())
            file = QString::fromLatin1(kClientLibrary);
        return openClientLibrary(file);
    }();
    return lib;
}

Firebird::IMaster* master()
{
    const ClientLibrary& lib = clientLibrary();
    if (!lib.usable())
        throw Error(
            QStringLiteral("A biblioteca cliente do Firebird (%1) não está disponível: %2").arg(lib.file, lib.failure),
            {});
    return lib.master;
}

Firebird::IUtil* util()
{
    master();
    return clientLibrary().util;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_)
{}

Status::~Status()
{
    status_->dispose();
}

void Status::check()
{
    if (!failed())
        return;
    Error e = errorFromStatus(status_);
    wrapper_.init();
    throw e;
}

namespace {

// Number of argument words that follow an isc_arg_* tag.
int argumentWords(intptr_t tag)
{
    return tag == isc_arg_cstring ? 2 : 1;
}

// Firebird's text for a status. When the text does not fit, formatStatus fills the
// whole buffer and leaves no terminator (a long file name is enough): the buffer
// grows until the text fits, and only what was written is read.
QByteArray formattedStatus(Firebird::IStatus* status)
{
    constexpr size_t kLongest = 1 << 20;
    std::vector<char> buffer(4096);
    for (;;) {
        const unsigned written = util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
        const size_t length = ::strnlen(buffer.data(), std::min<size_t>(written, buffer.size()));
        if (written < buffer.size() || buffer.size() >= kLongest)
            return QByteArray(buffer.data(), static_cast<qsizetype>(length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

Error errorFromStatus(Firebird::IStatus* status)
{
    const intptr_t* vector = status->getErrors();
    std::vector<std::intptr_t> codes;
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        const intptr_t tag = *p;
        if (tag == isc_arg_gds)
            codes.push_back(p[1]);
        p += 1 + argumentWords(tag);
    }

    QString text = QString::fromUtf8(formattedStatus(status)).trimmed();

    const ClientLibrary& lib = clientLibrary();
    int sqlCode = 0;
    if (lib.sqlcode)
        sqlCode = static_cast<int>(lib.sqlcode(vector));
    QString sqlState;
    if (lib.sqlstate) {
        std::array<char, 8> state{};
        lib.sqlstate(state.data(), vector);
        sqlState = QString::fromLatin1(state.data());
    }

    for (std::intptr_t code : codes) {
        if (code == isc_transliteration_failed) {
            text = QStringLiteral("O texto tem um caractere que o conjunto de caracteres do banco de dados "
                                  "não representa.\n")
                   + text;
            break;
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Erro do Firebird sem mensagem.");
    return Error(text, std::move(codes), sqlCode, sqlState);
}

unsigned charsetId(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("UTF8"))
        return 4;
    if (n == QLatin1String("WIN1252"))
        return 53;
    if (n == QLatin1String("NONE"))
        return 0;
    if (n == QLatin1String("OCTETS"))
        return 1;
    if (n == QLatin1String("ASCII"))
        return 2;
    if (n == QLatin1String("UNICODE_FSS"))
        return 3;
    if (n == QLatin1String("ISO8859_1"))
        return 21;
    return 127;  // the attachment's own set
}

}  // namespace velmora::fb::detail

namespace velmora::fb {

bool clientLibraryAvailable(QString* why)
{
    const detail::ClientLibrary& lib = detail::clientLibrary();
    if (why)
        *why = lib.usable() ? QString() : lib.failure;
    return lib.usable();
}

}  // namespace velmora::fb
