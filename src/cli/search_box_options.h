// The search-page boxes that `parse` and `search` both take as options, registered and
// applied in one place so the two commands read a page with the same choices.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sorvex {
struct PlainSearchOptions;
struct TRunState;
} // namespace sorvex

namespace sorvex::cli {

struct SearchBoxOptions {
    bool allUsers = false; // "采集全部旺旺"
    bool showAll = false;  // "搜索时显示同行"
    int searchType = 0;
    int sort = 0;
    std::string loc = "所在地";
    std::string category = "全部";

    void Register(CLI::App& cmd);
    // The boxes as the parser and the recorder read them, and the run's sort button.
    void ApplyTo(PlainSearchOptions& options, TRunState& state) const;
};

} // namespace sorvex::cli
