// A group robot (or any web hook) that alerts are posted to: the [AlertN] sections of
// sorvex.ini.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

enum class AlertKind { DingTalk, WeCom, Feishu, Webhook };

struct TAlertChannel {
    int Number = 0; // N of its [AlertN] section; 0 until saved
    AlertKind Kind = AlertKind::DingTalk;
    std::string Url;
    std::string Secret; // signed DingTalk and Feishu robots; empty: none

    bool operator==(const TAlertChannel&) const = default;
};

// "dingtalk", "wecom", "feishu", "webhook" (letter case aside) and back.
std::optional<AlertKind> AlertKindFromName(std::string_view name);
const char* AlertKindName(AlertKind kind);
// Whether the kind signs its messages with a secret.
bool AlertKindSigns(AlertKind kind);

// The host of an address, without scheme, user, port, path or query: all an alert
// channel ever shows of its address (the rest may hold the robot's access token).
std::string UrlHost(std::string_view url);

// Reads every [AlertN] section of programDir/sorvex.ini, by N; a section whose Kind is
// unknown or whose Url is empty is skipped.
std::vector<TAlertChannel> LoadAlertChannels(const std::string& programDir);
// Replaces the [AlertN] sections of programDir/sorvex.ini by channels, numbered from 1 in
// order (each channel's Number is set); every other section stays. False when the file
// cannot be written.
bool SaveAlertChannels(const std::string& programDir, std::vector<TAlertChannel>& channels);

} // namespace sorvex
