#pragma once
// What the fuzz targets share: a broken promise of a reader is a crash, so that
// libFuzzer keeps the input that shows it.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

[[noreturn]] inline void fail(const char* promise, const QString& detail = {})
{
    std::fprintf(stderr, "broken promise: %s\n%s\n", promise, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool kept, const char* promise, const QString& detail = {})
{
    if (!kept)
        fail(promise, detail);
}

// The input as Qt's byte array, without copying it.
inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace velmora::fuzz
