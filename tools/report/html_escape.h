// Text from the user (file names, labels, the command line, failures) as it
// goes into the page's text or attribute values: shown as typed, never read
// as markup.
#pragma once

#include <string>
#include <string_view>

namespace zvoice {

// `text` with & < > " ' replaced by their character references.
std::string EscapeHtml(std::string_view text);

}  // namespace zvoice
