// The live page's files, embedded in the program: the HTML page, its script
// and its style sheet (plain files, no build step; they use only the JSON API).
#pragma once

namespace ttusim {

extern const char kPageHtml[];
extern const char kPageJs[];
extern const char kPageCss[];

}  // namespace ttusim
