#pragma once

#include "app/DesktopPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace pallimar::contract {

// One backend under the desktop-picture contract, ready to use: its screens and whatever it needs to
// run (a private desktop session, a temporary folder…), kept alive by `environment`.
struct DesktopPicturesSubject {
    std::unique_ptr<DesktopPictures> pictures;
    QList<Screen> screens;
    // Where the test may create picture files (an existing folder the backend can read).
    QString pictureFolder;
    // False for a backend that refuses every set (the no-op backend); it must then say why.
    bool setsSucceed = true;
    std::shared_ptr<void> environment;
};

// A named way to build a subject. A backend joins the contract from its own test file, after
// `using pallimar::contract::DesktopPicturesContract;`, with
//   INSTANTIATE_TEST_SUITE_P(Name, DesktopPicturesContract, testing::Values(DesktopPicturesBackend{...}),
//                            pallimar::contract::backendName);
// and by linking the object library pallimar_desktop_pictures_contract. A subject with two or more
// screens that all take pictures joins TwoScreenDesktopPicturesContract the same way, or both at once
// with INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(Name, testing::Values(...)).
struct DesktopPicturesBackend {
    std::string name;
    std::function<DesktopPicturesSubject()> make;
};

inline void PrintTo(const DesktopPicturesBackend& backend, std::ostream* out) {
    *out << backend.name;
}

std::string backendName(const testing::TestParamInfo<DesktopPicturesBackend>& info);

class DesktopPicturesContract : public testing::TestWithParam<DesktopPicturesBackend> {};
class TwoScreenDesktopPicturesContract : public testing::TestWithParam<DesktopPicturesBackend> {};

} // namespace pallimar::contract

// Both contracts with the same backends; needs both `using` declarations (the suite names are pasted).
#define INSTANTIATE_DESKTOP_PICTURES_CONTRACTS(prefix, ...)                                                  \
    INSTANTIATE_TEST_SUITE_P(prefix, DesktopPicturesContract, __VA_ARGS__,                                   \
                             ::pallimar::contract::backendName);                                             \
    INSTANTIATE_TEST_SUITE_P(prefix, TwoScreenDesktopPicturesContract, __VA_ARGS__,                          \
                             ::pallimar::contract::backendName)
