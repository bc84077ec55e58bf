/*
 * Supplies tests with fixture bytes read from disk and with ready-made answers for the fake
 * server.
 */
#pragma once

#include "FakeGoogleServer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pallimar::fakes {

// A file of tests/ics/fixtures.
inline QByteArray icsFixture(const char* name) {
    QFile file(QStringLiteral(PALLIMAR_ICS_FIXTURES "/") + QString::fromLatin1(name));
    // An ASSERT needs a void function, so an unopened file fails the test here yet still returns
    // empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline FakeAnswer answer(int status, QByteArray body = {}, HeaderList headers = {}) {
    FakeAnswer made;
    made.status = status;
    made.body = std::move(body);
    made.headers = std::move(headers);
    return made;
}

} // namespace pallimar::fakes
