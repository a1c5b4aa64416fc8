// The subcommands of zvoice. Each adds itself, its options and its help to
// the command line; its callback does the work and throws a CliError for
// what it cannot do.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace zvoice {

void AddEncodeCommand(CLI::App &app);
void AddDecodeCommand(CLI::App &app);
void AddConvertCommand(CLI::App &app);
// `command_line`: the whole command as typed, for the report to show.
void AddCompareCommand(CLI::App &app, const std::string &command_line);
void AddInfoCommand(CLI::App &app);
void AddIdentifyCommand(CLI::App &app);
void AddRtpCommand(CLI::App &app);

}  // namespace zvoice
