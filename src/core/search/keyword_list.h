// The monitored (IM name, keyword) pairs: the KeyWords table, the lists built from it,
// and the behaviour of the search page's IM-name, keyword and max-pages boxes.
//
// The window program calls the handlers from its widgets' events; the search run calls
// KeyWordChosen() for each keyword after putting the pair into the boxes and reads
// the page limit from TRunState::PageLimit, which PageLimitChosen() writes.
// Database errors are not caught here: they leave as DbError.
#pragma once

#include "core/run/run_state.h"
#include "core/search/keyword_view.h"
#include "core/store/rank_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// One active row of KeyWords.
struct TKeyWordInfo {
    std::string UserName;
    std::string KeyWord;
    std::int32_t MaxPage = 0; // 0 = the maximum
    std::int32_t Status = 0;
};

// Everything known about one keyword.
struct TKeyWordInfoList {
    std::string KeyWord;
    std::int32_t MaxPage = 0; // the largest MaxPage of its records
    std::int32_t Count = 0;
    std::vector<TKeyWordInfo> Items; // in table order
};

// Everything known about one IM name.
struct TUserInfoList {
    std::string UserName;
    std::int32_t Count = 0;
    std::vector<TKeyWordInfo> Items; // in table order
};

class KeywordList {
public:
    // Shown in the IM-name box when no IM name is monitored yet.
    static constexpr const char* kDefaultUserName = "我的旺旺";
    // The keyword box's text when it has no items.
    static constexpr const char* kDefaultKeyWord = "手卷钢琴";
    static constexpr const char* kEmptyPairMessage = "亲，要搜索的关键字和旺旺名不能为空！";
    // The page-limit box's fixed items; the first ("最大值") means no limit.
    static const std::vector<std::string>& MaxPageItems();

    KeywordList(RankStore& store, KeywordView& view, TRunState& run);

    // Rebuilds the lists and the IM-name and keyword boxes from the table.
    void LoadKeywordList();

    // An IM name was chosen or typed: refills the keyword box with that name's keywords.
    void UserNameChosen();
    // A keyword was chosen: sets the page-limit box for it and, through it, PageLimit.
    void KeyWordChosen();
    // PageLimit from the page-limit box's selected position.
    void PageLimitChosen();

    // Saves the pair in the boxes (trimmed, lower case). False, after the error message,
    // when either box is empty.
    bool SavePair();
    // What SavePair saved for these box texts, as the status line says it.
    static std::string SavedPairText(std::string_view userText, std::string_view keyText);
    // Deletes the pair exactly as the boxes show it; silent when nothing matches.
    void DeletePair();

    const std::vector<std::string>& AllKeyWords() const { return AllKeyWords_; }
    const std::vector<std::string>& AllUserNames() const { return AllUserNames_; }
    const std::vector<TKeyWordInfoList>& KeyWordInfos() const { return KeyWordInfos_; }
    const std::vector<TUserInfoList>& UserInfos() const { return UserInfos_; }
    std::int32_t PageLimit() const { return run_.PageLimit; }

private:
    RankStore& store_;
    KeywordView& view_;
    TRunState& run_;

    std::vector<std::string> AllKeyWords_;
    std::vector<std::string> AllUserNames_;
    std::vector<TKeyWordInfoList> KeyWordInfos_;
    std::vector<TUserInfoList> UserInfos_;
};

// Position of name in names, letters compared without regard to ASCII case; -1 if absent.
int IndexOfText(const std::vector<std::string>& names, std::string_view name);

} // namespace sorvex
