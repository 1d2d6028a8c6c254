// The program's fixed titles: one product title used for the main window, every message
// box and every reminder, plus the texts the window caption is built from.
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

inline constexpr std::string_view ProductTitle = "Sorvex 淘宝排名监控";

// The application's title until the main window exists (also the second copy's).
inline constexpr std::string_view EarlyAppTitle = "澜册淘宝搜索排名监控软件 v1.0 Beta";

// The two further texts of the main window caption, between the product title and the
// version.
inline constexpr std::string_view TitleSlogan = " - 宝贝排名";
inline constexpr std::string_view TitleEdition = " 单机版 ";

// "您的《title》仍在运行，请勿重复启动！"
inline std::string SecondCopyMessage() {
    return "您的《" + std::string(ProductTitle) + "》仍在运行，请勿重复启动！";
}

// Asked on closing while a search runs (OK / Cancel).
inline std::string ExitWhileSearchingQuestion() {
    return "您的《" + std::string(ProductTitle) + "》仍在运行，确定要退出吗？";
}

// Asked on closing while idle (Yes / No).
inline std::string ExitWhenIdleQuestion() {
    return "退出《" + std::string(ProductTitle) + "》将无法监控商品排名，确定要退出吗？";
}

// Asked when a new program file has arrived, unless msg.txt says otherwise.
inline std::string RestartMessage() {
    return "新版本需要重启，请退出后重启《" + std::string(ProductTitle) + "》完成更新！";
}

} // namespace sorvex
