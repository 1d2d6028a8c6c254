/*
 * Serves a signed update release from the fake marketplace. UpdateSigner makes a throwaway Ed25519
 * key, and BuildUpdateList writes the list text with each file's hashes and size. PublishRelease
 * signs that text and routes it, its signature and the files under one folder. UpdateSettings
 * points a settings file at that folder along with the signer's public key.
 */
#include "support/update_server.h"

#include "core/support/md5.h"
#include "core/update/update_list.h"
#include "support/market_settings.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace sorvex::test {

UpdateSigner::UpdateSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // The context is freed on the failure path as well as on success.
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key_) != 1) {
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("cannot make an Ed25519 key");
    }
    EVP_PKEY_CTX_free(ctx);
}

UpdateSigner::~UpdateSigner() {
    EVP_PKEY_free(key_);
}

std::string UpdateSigner::PublicKeyHex() const {
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return BytesToHex(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string UpdateSigner::SignHex(std::string_view text) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 takes no separate digest, so the digest is null and the text is signed in one
    // EVP_DigestSign call. The 64-byte signature gives 128 hex digits.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1) {
        throw std::runtime_error("cannot sign");
    }
    return BytesToHex(std::string_view(reinterpret_cast<const char*>(signature), length));
}

std::string BuildUpdateList(const std::vector<ReleaseFile>& files, const std::string& version) {
    std::string text = "sorvex-update 1\nversion " + version + "\n";
    for (const auto& file : files) {
        // listedBytes lets a test serve bytes other than those the list describes, so the hashes
        // or size can disagree with the download.
        const std::string& described = file.listedBytes.empty() ? file.bytes : file.listedBytes;
        text += "file " + MD5Hex(MD5Bytes(described)) + " " + Sha256Hex(described) + " " +
                std::to_string(described.size()) + " " + (file.executable ? "x" : "-") + " " +
                file.path + "\n";
    }
    return text;
}

std::string PublishRelease(FakeMarket& server, const UpdateSigner& signer,
                           const std::vector<ReleaseFile>& files, const std::string& folder,
                           const std::string& listText) {
    // The signature covers exactly the served list text, whether it was built here or passed in.
    const std::string list = listText.empty() ? BuildUpdateList(files) : listText;
    auto serve = [&server](const std::string& path, const std::string& bytes) {
        FakeFault response;
        response.body = bytes;
        response.contentType = "application/octet-stream";
        server.SetRoute(path, response);
    };
    serve(folder + "plist.txt", list);
    serve(folder + "plist.txt.sig", signer.SignHex(list));
    for (const auto& file : files)
        serve(folder + file.path, file.bytes);
    return server.Url(folder);
}

std::string UpdateSettings(const FakeMarket& server, const std::string& listBase,
                           const UpdateSigner& signer, const std::string& more) {
    // more follows the [Maker] keys, so any sections it brings come after them.
    return MarketSettings(server, "[Maker]\nUpdateListUrl=" + listBase +
                                      "\nUpdateKey=" + signer.PublicKeyHex() + "\n" + more);
}

} // namespace sorvex::test
