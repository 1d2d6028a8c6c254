// Update releases on the fake server: a throwaway Ed25519 key made at test time, the signed
// file list and the files, served under one folder of the fake marketplace.
#pragma once

#include "support/fake_market.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY; // as OpenSSL declares it

namespace sorvex::test {

// A key pair that exists only for the life of the test.
class UpdateSigner {
public:
    UpdateSigner();
    ~UpdateSigner();
    UpdateSigner(const UpdateSigner&) = delete;
    UpdateSigner& operator=(const UpdateSigner&) = delete;

    std::string PublicKeyHex() const;
    std::string SignHex(std::string_view text) const; // 128 hex digits

private:
    EVP_PKEY* key_ = nullptr;
};

struct ReleaseFile {
    std::string path;  // as the list names it
    std::string bytes; // what the server sends
    bool executable = false;
    std::string listedBytes; // when not empty: the list describes these bytes instead
};

// The list text describing the files.
std::string BuildUpdateList(const std::vector<ReleaseFile>& files,
                            const std::string& version = "2.0.0.0");

// Serves folder + "plist.txt", its ".sig" and every file; returns the base address for
// UpdateListUrl (ends in "/"). listText, when given, is served (and signed) instead.
std::string PublishRelease(FakeMarket& server, const UpdateSigner& signer,
                           const std::vector<ReleaseFile>& files,
                           const std::string& folder = "/update/",
                           const std::string& listText = "");

// The sorvex.ini of an update test (MarketSettings): the marketplace and the update list
// on the server, the signer's key, then the sections of `more`.
std::string UpdateSettings(const FakeMarket& server, const std::string& listBase,
                           const UpdateSigner& signer, const std::string& more = "");

} // namespace sorvex::test
