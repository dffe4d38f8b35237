#include "platform/firebird/Service.h"

#include "platform/firebird/ClientLibrary.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace velmora::fb {

using detail::Status;
namespace FB = Firebird;

namespace {

// Replies are read in pieces of this size; a longer item comes back truncated and
// is asked for again.
constexpr unsigned kReplySize = 32 * 1024;

struct Builder {
    FB::IXpbBuilder* p = nullptr;
    explicit Builder(unsigned kind)
    {
        Status st;
        p = detail::util()->getXpbBuilder(st.get(), kind, nullptr, 0);
        st.check();
    }
    ~Builder()
    {
        if (p)
            p->dispose();
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
};

int readShort(const unsigned char* at)
{
    return at[0] | (at[1] << 8);
}

int readLong(const unsigned char* at)
{
    return static_cast<int>(static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8)
                            | (static_cast<unsigned>(at[2]) << 16) | (static_cast<unsigned>(at[3]) << 24));
}

}  // namespace

struct Service::Impl {
    FB::IService* svc = nullptr;

    ~Impl()
    {
        if (!svc)
            return;
        try {
            Status st;
            svc->detach(st.get());
            if (st.failed())
                svc->release();
        } catch (...) {}
        svc = nullptr;
    }

    // One query for one item; the raw reply.
    QByteArray query(unsigned char item)
    {
        QByteArray reply(kReplySize, '\0');
        Status st;
        svc->query(st.get(), 0, nullptr, 1, &item, kReplySize, reinterpret_cast<unsigned char*>(reply.data()));
        st.check();
        return reply;
    }

    // A text item of the server (version, installation folder).
    QString text(unsigned char item)
    {
        const QByteArray reply = query(item);
        const auto* p = reinterpret_cast<const unsigned char*>(reply.constData());
        if (p[0] != item)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(p + 3), readShort(p + 1));
    }

    void start(Builder& spb)
    {
        Status st;
        const unsigned length = spb.p->getBufferLength(st.get());
        const unsigned char* buffer = spb.p->getBuffer(st.get());
        st.check();
        svc->start(st.get(), length, buffer);
        st.check();
    }

    // Reads the running job's output until the server says it is done; a failure
    // of the job comes back as the status of the last query.
    void drain(const ServiceLines& lines)
    {
        for (;;) {
            const QByteArray reply = query(isc_info_svc_line);
            const auto* p = reinterpret_cast<const unsigned char*>(reply.constData());
            const auto* end = p + reply.size();
            bool more = false;
            while (p < end && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    const int length = readShort(p);
                    p += 2;
                    if (length > 0) {
                        more = true;
                        if (lines)
                            lines(QString::fromUtf8(reinterpret_cast<const char*>(p), length));
                    }
                    p += length;
                } else if (item == isc_info_truncated || item == isc_info_svc_timeout
                           || item == isc_info_data_not_ready) {
                    more = true;
                } else {
                    break;
                }
            }
            if (!more)
                return;
        }
    }

    // The job's worker may still be closing the database after its last line; a
    // process that ends under it crashes, so wait until the server says it is done.
    void waitFinished()
    {
        for (;;) {
            const QByteArray reply = query(isc_info_svc_running);
            const auto* p = reinterpret_cast<const unsigned char*>(reply.constData());
            if (p[0] != isc_info_svc_running || readLong(p + 1) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void runJob(Builder& spb, const ServiceLines& lines)
    {
        start(spb);
        drain(lines);
        waitFinished();
    }

    void repair(const QString& database, int options, const ServiceLines& lines)
    {
        Builder spb(FB::IXpbBuilder::SPB_START);
        Status st;
        spb.p->insertTag(st.get(), isc_action_svc_repair);
        spb.p->insertString(st.get(), isc_spb_dbname, database.toUtf8().constData());
        spb.p->insertInt(st.get(), isc_spb_options, options);
        st.check();
        runJob(spb, lines);
    }
};

Service::Service() : impl_(std::make_unique<Impl>())
{}
Service::Service(Service&&) noexcept = default;
Service& Service::operator=(Service&&) noexcept = default;
Service::~Service() = default;

Service Service::attach(const ServiceParams& params)
{
    Builder spb(FB::IXpbBuilder::SPB_ATTACH);
    Status st;
    if (!params.user.isEmpty())
        spb.p->insertString(st.get(), isc_spb_user_name, params.user.toUtf8().constData());
    if (!params.password.isEmpty())
        spb.p->insertString(st.get(), isc_spb_password, params.password.toUtf8().constData());
    st.check();
    const unsigned length = spb.p->getBufferLength(st.get());
    const unsigned char* buffer = spb.p->getBuffer(st.get());
    st.check();

    const QByteArray name = params.host.trimmed().isEmpty()
                                ? QByteArray("service_mgr")
                                : (params.host.trimmed() + QStringLiteral(":service_mgr")).toUtf8();
    FB::IProvider* provider = detail::master()->getDispatcher();
    Service service;
    service.impl_->svc = provider->attachServiceManager(st.get(), name.constData(), length, buffer);
    provider->release();
    st.check();
    return service;
}

QString Service::serverVersion()
{
    return impl_->text(isc_info_svc_server_version);
}

QString Service::serverRoot()
{
    return impl_->text(isc_info_svc_get_env);
}

QStringList Service::users()
{
    Builder spb(FB::IXpbBuilder::SPB_START);
    Status st;
    spb.p->insertTag(st.get(), isc_action_svc_display_user);
    st.check();
    impl_->start(spb);

    // The list may come in several replies; it ends with an empty one.
    QByteArray data;
    for (;;) {
        const QByteArray reply = impl_->query(isc_info_svc_get_users);
        const auto* p = reinterpret_cast<const unsigned char*>(reply.constData());
        if (p[0] != isc_info_svc_get_users)
            break;
        const int length = readShort(p + 1);
        if (length == 0)
            break;
        data.append(reinterpret_cast<const char*>(p + 3), length);
        if (p[3 + length] != isc_info_truncated)
            break;
    }

    QStringList names;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* end = p + data.size();
    while (p < end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin:
            p += 4;
            break;
        case isc_spb_sec_username:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname:
        case isc_spb_sec_password: {
            const int length = readShort(p);
            if (tag == isc_spb_sec_username)
                names << QString::fromUtf8(reinterpret_cast<const char*>(p + 2), length);
            p += 2 + length;
            break;
        }
        default:
            p = end;  // an item this code does not know: the rest cannot be read
        }
    }
    return names;
}

void Service::addUser(const QString& name, const QString& password)
{
    Builder spb(FB::IXpbBuilder::SPB_START);
    Status st;
    spb.p->insertTag(st.get(), isc_action_svc_add_user);
    spb.p->insertString(st.get(), isc_spb_sec_username, name.toUtf8().constData());
    spb.p->insertString(st.get(), isc_spb_sec_password, password.toUtf8().constData());
    st.check();
    impl_->runJob(spb, {});
}

void Service::backup(const QString& database, const QString& file, const ServiceLines& lines)
{
    Builder spb(FB::IXpbBuilder::SPB_START);
    Status st;
    spb.p->insertTag(st.get(), isc_action_svc_backup);
    spb.p->insertString(st.get(), isc_spb_dbname, database.toUtf8().constData());
    spb.p->insertString(st.get(), isc_spb_bkp_file, file.toUtf8().constData());
    spb.p->insertTag(st.get(), isc_spb_verbose);
    st.check();
    impl_->runJob(spb, lines);
}

void Service::restore(const QString& file, const QString& database, int pageSize, const ServiceLines& lines)
{
    Builder spb(FB::IXpbBuilder::SPB_START);
    Status st;
    spb.p->insertTag(st.get(), isc_action_svc_restore);
    spb.p->insertString(st.get(), isc_spb_bkp_file, file.toUtf8().constData());
    spb.p->insertString(st.get(), isc_spb_dbname, database.toUtf8().constData());
    spb.p->insertInt(st.get(), isc_spb_options, isc_spb_res_create);
    if (pageSize > 0)
        spb.p->insertInt(st.get(), isc_spb_res_page_size, pageSize);
    spb.p->insertTag(st.get(), isc_spb_verbose);
    st.check();
    impl_->runJob(spb, lines);
}

void Service::sweep(const QString& database, const ServiceLines& lines)
{
    impl_->repair(database, isc_spb_rpr_sweep_db, lines);
}

void Service::validate(const QString& database, const ServiceLines& lines)
{
    // Validate and check only: nothing is mended, so a healthy file stays as it was.
    impl_->repair(database, isc_spb_rpr_validate_db | isc_spb_rpr_check_db, lines);
}

void exitAfterService(int status)
{
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

}  // namespace velmora::fb
