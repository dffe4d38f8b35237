#pragma once
// The handles behind a Transaction, shared with the statements prepared in it.

#include "Handles.h"

#include "platform/firebird/Charset.h"

namespace velmora::fb {

struct Transaction::Impl {
    FB::IAttachment* att = nullptr;  // own reference, so the handle outlives a moved Attachment
    FB::ITransaction* tra = nullptr;
    unsigned charset = detail::kCharsetUtf8;
    unsigned dialect = 3;

    ~Impl()
    {
        if (tra) {
            try {
                Status st;
                tra->rollback(st.get());
                if (!st.failed())
                    tra = nullptr;
            } catch (...) {}
            releaseQuietly(tra);
        }
        releaseQuietly(att);
    }
};

inline void requireActive(const Transaction& tr)
{
    if (!tr.isActive())
        throw Error(QStringLiteral("A transação já foi encerrada."), {});
}

}  // namespace velmora::fb
