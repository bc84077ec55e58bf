// The loopback listener's parser sees whatever a local client sends before Google's redirect.
#include "FuzzInput.h"

#include "google/GoogleBrowserAuthorization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QUrl> url =
        pallimar::googleCallbackURL(fuzzBytes(data, size), QStringLiteral("127.0.0.1:53682"));
    if (url)
        (void)pallimar::googleCallbackCode(*url,
                                           QStringLiteral("Vd2nRk0SjB7fkQ3y9kN1AbcDefGhiJkLmNoPqRsTuVw"));
    return 0;
}
