// The keyring item as read back, whatever another program left there. Whatever reads as
// credentials must also store and read back as the same credentials.
#include "FuzzInput.h"

#include "google/GoogleCredentials.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto credentials = pallimar::GoogleCredentials::fromJson(fuzzBytes(data, size));
    if (credentials && pallimar::GoogleCredentials::fromJson(credentials->toJson()) != credentials)
        std::abort();
    return 0;
}
