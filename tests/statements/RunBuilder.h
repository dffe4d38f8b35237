#pragma once
// Runs a builder the way the statement steps do: every query in one read-only
// snapshot transaction of the test database.

#include "platform/firebird/Firebird.h"
#include "statements/QuadroParams.h"

namespace velmora::statements {

template <class... Tables>
void runBuilder(void (*builder)(fb::Transaction&, const QuadroParams&, Tables&...), fb::Attachment& att,
                const QuadroParams& params, Tables&... tables)
{
    fb::Transaction tr(att, fb::Transaction::Mode::SnapshotReadOnly);
    builder(tr, params, tables...);
    tr.commit();
}

}  // namespace velmora::statements
