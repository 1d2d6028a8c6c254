// The page the bucket sync button loads to learn which result bucket the user's browser is
// served (a fixed sample search on the marketplace search host), and the button's texts.
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// The caption and messages name the browser the platform reads: Internet Explorer's cookie
// store on Windows, the browsers' profiles or an exported cookie file elsewhere.
#ifdef _WIN32
inline constexpr const char* kSyncCaption = "同步IE结果";
inline constexpr const char* kSyncStartedText = "开始取IE浏览器结果集!";
inline constexpr const char* kSyncDoneText = "取IE浏览器所在结果集完成!";
inline constexpr const char* kSyncNoCookiesText = "取IE浏览器结果集失败：读不到浏览器的cookie!";
inline constexpr const char* kSyncNoAnswerText = "取IE浏览器结果集失败：页面没有应答!";
#else
inline constexpr const char* kSyncCaption = "同步浏览器结果";
inline constexpr const char* kSyncStartedText = "开始取浏览器结果集!";
inline constexpr const char* kSyncDoneText = "取浏览器所在结果集完成!";
inline constexpr const char* kSyncNoCookiesText =
    "取浏览器结果集失败：找不到浏览器的cookie(浏览器配置或cookie文件，见配置说明)!";
inline constexpr const char* kSyncNoAnswerText = "取浏览器结果集失败：页面没有应答!";
#endif
// Follows the done text when some of the browser's cookies could not be read, with what.
inline constexpr const char* kSyncUnreadCookiesText = " 有浏览器cookie读不出(见日志): ";

// "http://" + searchHost + the sample search's path and query.
std::string BucketSyncUrl(std::string_view searchHost);

// The sync page was redirected off the marketplace, to host: the failure in the status line.
std::string SyncOffMarketText(std::string_view host);

} // namespace sorvex
