// Where the report's text goes as it is made: the page is handed over piece
// by piece, never held whole.
#pragma once

#include <functional>
#include <string_view>

namespace zvoice {

using TextSink = std::function<void(std::string_view)>;

}  // namespace zvoice
