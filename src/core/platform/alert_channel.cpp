/*
 * Converts alert kinds to and from the names written in the settings through one table, tells
 * which kinds sign their messages, and cuts an address down to its host for display.
 */
#include "core/platform/alert_channel.h"

#include "core/support/text.h"

namespace sorvex {
namespace {

struct KindName {
    AlertKind kind;
    const char* name;
};
// Both directions read this single table, so a kind without a row here gets "" as its name and no
// name parses to it.
constexpr KindName kKindNames[] = {{AlertKind::DingTalk, "dingtalk"},
                                   {AlertKind::WeCom, "wecom"},
                                   {AlertKind::Feishu, "feishu"},
                                   {AlertKind::Webhook, "webhook"}};

} // namespace

std::optional<AlertKind> AlertKindFromName(std::string_view name) {
    // Spaces and letter case are dropped first: " DingTalk " matches "dingtalk".
    const std::string lower = LowerAscii(Trim(name));
    for (const auto& k : kKindNames) {
        if (lower == k.name) return k.kind;
    }
    return std::nullopt;
}

const char* AlertKindName(AlertKind kind) {
    for (const auto& k : kKindNames) {
        if (k.kind == kind) return k.name;
    }
    return "";
}

bool AlertKindSigns(AlertKind kind) {
    return kind == AlertKind::DingTalk || kind == AlertKind::Feishu;
}

// Strips in order scheme, then path, query or fragment, then the user part up to the last '@',
// then the port; "u:p@h:81/x" gives "h".
std::string UrlHost(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    // A bracketed IPv6 host keeps its brackets because it holds colons; with no ']' the position
    // wraps to 0 and the result is "".
    if (!url.empty() && url.front() == '[') return std::string(url.substr(0, url.find(']') + 1));
    return std::string(url.substr(0, url.find(':')));
}

} // namespace sorvex
