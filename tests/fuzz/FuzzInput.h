#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// libFuzzer's input as bytes the decoders take, without a copy.
inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}
