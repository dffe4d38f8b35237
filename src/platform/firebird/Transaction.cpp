/*
 * Starts a Firebird transaction in one of several modes, ends it, and offers shortcuts that
 * prepare, bind and run a statement in a single call. A set tra handle marks the transaction as
 * active: commit and rollback clear it once they succeed, and the other calls that end or retain
 * work check it first.
 */
#include "AttachmentImpl.h"
#include "TransactionImpl.h"

namespace velmora::fb {

Transaction::Transaction(Attachment& attachment, Mode mode) : attachment_(&attachment)
{
    if (!attachment.isConnected())
        throw Error(QStringLiteral("Não há conexão com o banco de dados."), {});
    // The parameter block begins with its version, followed by access, isolation and lock
    // behaviour. With wait a conflicting update waits for the other transaction; with nowait it
    // fails at once.
    std::vector<unsigned char> tpb{isc_tpb_version3};
    switch (mode) {
    case Mode::ReadCommittedWrite:
        tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait});
        break;
    case Mode::ReadCommittedReadOnly:
        tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait});
        break;
    case Mode::SnapshotReadOnly:
        // Every query of the transaction sees the database as it was at its start.
        tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait});
        break;
    case Mode::ReadCommittedNoWait:
        tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait});
        break;
    case Mode::BulkLoad:
        tpb.insert(tpb.end(),
                   {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait, isc_tpb_no_auto_undo});
        break;
    }
    auto impl = std::make_unique<Impl>();
    impl->att = attachment.impl()->att;
    // Takes a reference of its own, which the destructor of Impl releases.
    impl->att->addRef();
    impl->charset = attachment.impl()->charset;
    impl->dialect = attachment.impl()->dialect;
    Status st;
    impl->tra = impl->att->startTransaction(st.get(), static_cast<unsigned>(tpb.size()), tpb.data());
    st.check();
    // Set only after the start succeeded; on an error the local impl cleans up.
    impl_ = std::move(impl);
}

Transaction::Transaction(Transaction&& other) noexcept : attachment_(other.attachment_), impl_(std::move(other.impl_))
{}

Transaction::~Transaction() = default;

bool Transaction::isActive() const
{
    return impl_ && impl_->tra;
}

void Transaction::commit()
{
    requireActive(*this);
    Status st;
    impl_->tra->commit(st.get());
    st.check();
    // A successful commit gives up the interface, so the pointer is only dropped. If it fails,
    // check throws first and tra stays set, leaving the rollback to the destructor.
    impl_->tra = nullptr;
}

void Transaction::commitRetaining()
{
    requireActive(*this);
    Status st;
    // Makes the work permanent but keeps the handle, so the transaction goes on being active.
    impl_->tra->commitRetaining(st.get());
    st.check();
}

void Transaction::rollback()
{
    requireActive(*this);
    Status st;
    impl_->tra->rollback(st.get());
    st.check();
    impl_->tra = nullptr;
}

std::vector<Row> Transaction::query(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bind(params);
    return st.fetchAll();
}

std::optional<Row> Transaction::queryOne(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

std::optional<Row> Transaction::execute(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bind(params);
    return st.execute();
}

}  // namespace velmora::fb
