#pragma once
// The handle behind an Attachment, shared with the transactions started on it.

#include "Handles.h"

#include "platform/firebird/Charset.h"
#include "platform/firebird/EmbeddedRoot.h"

namespace velmora::fb {

struct Attachment::Impl {
    FB::IAttachment* att = nullptr;
    unsigned charset = detail::kCharsetUtf8;
    unsigned dialect = 3;
    detail::LockFolderMark mark;  // held while attached, let go after the detach

    ~Impl() { close(); }

    // Detaches, and when that fails (open transactions elsewhere) lets go of the handle.
    void close() noexcept
    {
        if (!att)
            return;
        try {
            Status st;
            att->detach(st.get());
            if (!st.failed())
                att = nullptr;
        } catch (...) {}
        releaseQuietly(att);
    }
};

}  // namespace velmora::fb
