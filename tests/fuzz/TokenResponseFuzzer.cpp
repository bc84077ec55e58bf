// The token endpoint's answer, decoded and judged as the sign-in and every refresh do.
#include "FuzzInput.h"

#include "google/GoogleOAuth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = fuzzBytes(data, size);
    (void)pallimar::GoogleTokenResponse::fromJson(json);
    for (int status : {200, 400, 401})
        (void)pallimar::googleTokenResult(pallimar::GoogleHTTPResponse{json, status, {}});
    return 0;
}
