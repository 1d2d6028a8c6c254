// The configuration file sorvex.ini in the program directory.
#pragma once

#include "core/platform/alert_channel.h"

#include <string>
#include <vector>

namespace sorvex {

// The pacing a file may ask for: none at all (tests, the fake marketplace) up to one
// minute between two result pages; a larger value is taken as the minute.
inline constexpr int kMinPageIntervalMs = 0;
inline constexpr int kMaxPageIntervalMs = 60000;
// How many days of the shelf (every entry of every page read) a file keeps by default.
inline constexpr int kDefaultShelfDays = 365;

struct Settings {
    // [Market]
    std::string SearchHost = "s.taobao.com";
    std::string HomeUrl = "http://www.taobao.com/";
    std::string ItemHost = "item.taobao.com";
    // [Search]; PageIntervalMs is kept within kMinPageIntervalMs..kMaxPageIntervalMs.
    int PageIntervalMs = 1500;
    // [Alerts]: an own goods falling this many places or dropping out raises a change
    // alert after a complete search; 0 = off.
    int RankDrop = 10;
    // An own goods entering the first page having climbed at least this many places
    // raises an alert line for the alert channels; 0 = off.
    int RankRise = 0;
    // A keyword incomplete in this many runs in a row raises one alert; 0 = off.
    int FailStreak = 3;
    // Confirm: a drop-out or fall is searched once more and alerted only when that search
    // sees it too; 0 = off.
    bool ConfirmChanges = true;
    // A keyword search that is incomplete this many hours after the keyword's last complete
    // one raises one alert; 0 = off.
    int StaleHours = 6;
    // [Shelf] Keep: every entry of every page read is kept (the shelf); 0 = off, nothing of
    // it is written. Days: sightings older than this many days are pruned after searches,
    // a little at a time; 0 = kept for ever.
    bool KeepShelf = true;
    int ShelfDays = kDefaultShelfDays;
    // [Alert1], [Alert2], ...: where alerts are posted; none = nothing is sent.
    std::vector<TAlertChannel> AlertChannels;
    // [Cookies] (paths as written; see CookieFilePath)
    std::string CookieFile = "cookies.txt";
    // Where the browser cookies come from: auto, firefox, chromium, chrome or file (POSIX).
    std::string CookieBrowser = "auto";
    std::string CaFile;
    // [Maker]: empty means never contacted.
    std::string SiteUrl;
    std::string AdPageUrl;
    std::string AdListUrl;
    std::string AdClickUrl;
    std::string HelpUrl;
    std::string UpdateListUrl;
    // Ed25519 public key (64 hex digits) the update list must be signed with; the built-in
    // key unless sorvex.ini names another (tests, mirrors).
    std::string UpdateKey = SORVEX_UPDATE_KEY;
    // [Fleet]: the shared PostgreSQL database of a fleet of search hosts (empty: none),
    // this host's name in it, and the local address a worker's searches leave from.
    std::string FleetDatabase;
    std::string FleetHost;
    std::string FleetSourceAddress;
    // The local address requests leave from (empty: the system's choice). Never read from
    // the file: only a fleet worker sets it, from FleetSourceAddress or its option.
    std::string SourceAddress;

    std::string ProgramDirectory; // where the file was read from, with a trailing separator

    // The cookie and CA files resolved against the program directory.
    std::string CookieFilePath() const;
    std::string CaFilePath() const;
};

// Reads programDir/sorvex.ini; a missing file or key gives the default.
Settings LoadSettings(const std::string& programDir);

} // namespace sorvex
