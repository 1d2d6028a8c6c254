// The page-config object of a result page's text. Bodies become text in
// core/net/body_text.h.
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// Group 1 of "(?i)g_page_config = ({.*?});" (dot matching line breaks) in UTF-8 text: from
// the "{" after the first "g_page_config = " (letter case aside) up to and including the
// first "}" directly followed by ";"; "" when there is none. Same result as the regular
// expression, without walking the page character by character. The result points into
// text.
std::string_view CutPageConfig(std::string_view text);

} // namespace sorvex
