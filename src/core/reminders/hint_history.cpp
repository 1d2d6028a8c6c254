/*
 * Formats the reminder history rows, every one marked read, and chooses the start-up notice texts.
 */
#include "core/reminders/hint_history.h"

#include "core/support/date_time.h"

#include <cstdio>

namespace sorvex {

std::string HintHistoryTime(const DateTimeParts& when) {
    char text[48];
    // Plain %d leaves hour, minute and second unpadded, so 9:05:03 becomes "9:5:3". 48 characters
    // hold six int fields at their widest.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%d:%d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return text;
}

THintHistoryRow MakeHintHistoryRow(std::string_view title, std::string_view text,
                                   const DateTimeParts& when) {
    return THintHistoryRow{std::string(title), std::string(text), HintHistoryTime(when), "已读"};
}

std::vector<std::string> StartupNoticeTexts(bool haveKeywords, bool autoStartOn) {
    if (!haveKeywords) {
        return {"您还没有添加要监控的关键词。请在“第一步>>采集排名数据”页填写旺旺名和关键词并保存，"
                "即可开始监控宝贝排名。"};
    }
    std::vector<std::string> texts;
    // With keywords present there are two notices when start-with-the-system is off, and one when
    // it is on.
    if (!autoStartOn) {
        texts.push_back("建议勾选“开机自动启动”：开机后软件将在后台自动定时搜索，"
                        "宝贝排名变化一目了然。");
    }
    texts.push_back(
        "软件已准备就绪，祝您生意兴隆！窗口最小化后，软件会在通知区域继续为您监控排名。");
    return texts;
}

} // namespace sorvex
