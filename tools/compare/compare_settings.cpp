/*
 * Turns the text of --codecs and --chain into rows of pointers into the catalog table, and names
 * rows for display and for files.
 */
#include "compare/compare_settings.h"

#include "common/cli_error.h"

namespace zvoice {
namespace {

std::vector<const Codec *> ParseCodecList(const std::string &list, const std::string &option) {
  std::vector<const Codec *> codecs;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    // When no comma remains, comma - start with npos still takes the rest of the string.
    const std::string name = list.substr(start, comma - start);
    // An empty list, a doubled comma as in "g711a,,g711u", or a trailing comma throws here.
    if (name.empty()) throw UsageError(option + " '" + list + "': a codec name is missing");
    codecs.push_back(&FindCodec(name));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return codecs;
}

std::string JoinNames(const std::vector<const Codec *> &codecs, const char *separator) {
  std::string joined;
  for (const Codec *codec : codecs) {
    if (!joined.empty()) joined += separator;
    joined += codec->name;
  }
  return joined;
}

}  // namespace

std::string RowPlan::Label() const {
  return JoinNames(codecs, " > ");
}

std::string RowPlan::FileName() const {
  return JoinNames(codecs, "_");
}

std::vector<RowPlan> PlanRows(const std::optional<std::string> &codec_list,
                              const std::vector<std::string> &chains) {
  std::vector<RowPlan> rows;
  if (codec_list) {
    // Each name in --codecs is a row of its own, while each --chain is one tandem row. Duplicates
    // are kept.
    for (const Codec *codec : ParseCodecList(*codec_list, "--codecs")) rows.push_back({{codec}});
  }
  for (const std::string &chain : chains) rows.push_back({ParseCodecList(chain, "--chain")});
  if (rows.empty()) {
    // With no option given, every codec gets a row, in table order.
    for (const Codec &codec : AllCodecs()) rows.push_back({{&codec}});
  }
  return rows;
}

}  // namespace zvoice
