// sorvex-cli alerts test [--channel N]: the channels dialog's "发送测试消息" without a
// window. One JSON line per channel; the address and the secret are never printed.
#include "cli/cli_context.h"
#include "core/alerts/alert_sender.h"
#include "core/platform/settings.h"
#include "core/support/json_line.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace sorvex::cli {
namespace {

// only is the --channel value: 0 keeps every configured channel, any other value keeps only the
// channel with that Number.
void TestChannels(CliContext& context, int only) {
    const Settings settings = LoadSettings(context.ProgramDirectory());
    std::vector<TAlertChannel> channels;
    for (const auto& channel : settings.AlertChannels) {
        if (only == 0 || channel.Number == only) channels.push_back(channel);
    }
    // No matching channel is bad input, raised before any message is sent.
    if (channels.empty()) {
        throw UsageError(only == 0 ? "no alert channel in sorvex.ini ([Alert1] Kind=, Url=)"
                                   : "no alert channel [Alert" + std::to_string(only) +
                                         "] in sorvex.ini");
    }
    for (const auto& channel : channels) {
        const TAlertSendResult result = SendTestAlert(channel);
        JsonLine line;
        // One JSON line goes to stdout for each channel; "error" is added only on failure, while
        // "answer" is always present.
        line.Add("channel", channel.Number)
            .Add("Kind", AlertKindName(channel.Kind))
            .Add("Host", result.Host)
            .Add("ok", result.Ok);
        if (!result.Ok) line.Add("error", result.Why);
        line.Add("answer", result.Answer);
        std::cout << line.Str() << std::endl;
        // A failure also goes to stderr as readable text and sets exit code 1, but the remaining
        // channels are still tried.
        if (!result.Ok) {
            std::cerr << AlertFailureText(result) << std::endl;
            context.exitCode = 1;
        }
    }
}

} // namespace

void RegisterAlertsCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("alerts", "Alert channels of sorvex.ini");
    cmd->require_subcommand(1);
    auto* test = cmd->add_subcommand("test", "Send the test message to each channel");
    // The option value lives in a shared_ptr so it outlives this function; the callback copies the
    // pointer and holds context by reference, so context must outlive the command run.
    auto channel = std::make_shared<int>(0);
    test->add_option("--channel", *channel, "Only [AlertN]")->check(CLI::PositiveNumber);
    test->callback([&context, channel] { TestChannels(context, *channel); });
}

} // namespace sorvex::cli
