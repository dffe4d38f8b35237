#pragma once
// What every part of the Firebird layer shares inside the library: the OO API's
// interfaces released by RAII, and the wire forms of dates, times and FLOATs.

#include "platform/firebird/ClientLibrary.h"
#include "platform/firebird/Firebird.h"

#include <charconv>
#include <cstring>

namespace velmora::fb {

using detail::Status;
namespace FB = Firebird;

// Longest VARCHAR value a message can carry.
constexpr unsigned kMaxVarchar = 32765;
// Blob segments are written and read in pieces of this size.
constexpr unsigned kSegmentSize = 32 * 1024;

template <typename T>
inline void store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}

template <typename T>
inline T load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Firebird dates count days from 1858-11-17 (Modified Julian Day 0).
constexpr qint64 kDateOffset = 2400001;

inline ISC_DATE encodeDate(const QDate& d)
{
    return static_cast<ISC_DATE>(d.toJulianDay() - kDateOffset);
}

inline QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(static_cast<qint64>(d) + kDateOffset);
}

// Times are in units of 100 microseconds since midnight.
inline ISC_TIME encodeTime(const QTime& t)
{
    return static_cast<ISC_TIME>(t.isValid() ? t.msecsSinceStartOfDay() * 10 : 0);
}

inline QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// A FLOAT as the decimal it was written as (its shortest text: 1234.56, not the
// 1234.56005859375 a plain widening to double gives), so it reads like every amount.
inline double floatValue(float f)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, f);
    double d = f;
    std::from_chars(text, written.ptr, d);
    return d;
}

inline bool isTextType(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// Releases an interface whose own closing call (detach, commit, free ...) failed or was skipped.
template <typename I>
inline void releaseQuietly(I*& iface)
{
    if (iface) {
        iface->release();
        iface = nullptr;
    }
}

inline Statement::Type statementType(unsigned raw)
{
    switch (raw) {
    case isc_info_sql_stmt_select:
        return Statement::Type::Select;
    case isc_info_sql_stmt_select_for_upd:
        return Statement::Type::SelectForUpdate;
    case isc_info_sql_stmt_insert:
        return Statement::Type::Insert;
    case isc_info_sql_stmt_update:
        return Statement::Type::Update;
    case isc_info_sql_stmt_delete:
        return Statement::Type::Delete;
    case isc_info_sql_stmt_exec_procedure:
        return Statement::Type::ExecProcedure;
    case isc_info_sql_stmt_ddl:
        return Statement::Type::Ddl;
    default:
        return Statement::Type::Other;
    }
}

// RAII for interfaces released with release().
template <typename I>
struct Released {
    I* p = nullptr;
    ~Released() { releaseQuietly(p); }
};

// RAII for interfaces released with dispose().
template <typename I>
struct Disposed {
    I* p = nullptr;
    ~Disposed()
    {
        if (p)
            p->dispose();
    }
};

}  // namespace velmora::fb
