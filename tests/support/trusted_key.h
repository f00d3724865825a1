// Runs part of a test with the client's trusted update key replaced: an empty key makes the
// client read the update server as a build without the setting does, verifying nothing.
#pragma once

#include <string>

#include "launcher/update_trust.h"
#include "platform/system/files.h"
#include "platform/system/numbers.h"

namespace hm::test {

class TrustedKeyFor {
public:
    explicit TrustedKeyFor(std::string key) { UpdateTrust::TrustedKey = std::move(key); }
    ~TrustedKeyFor() { UpdateTrust::TrustedKey = saved_; }
    TrustedKeyFor(const TrustedKeyFor&) = delete;
    TrustedKeyFor& operator=(const TrustedKeyFor&) = delete;

private:
    std::string saved_ = UpdateTrust::TrustedKey;
};

// The key that signs the sample tree, whatever key this build trusts.
inline std::string samplePublicKey() {
    return std::string(trimSpace(files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.pub")));
}

}  // namespace hm::test
