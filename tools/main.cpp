// wsadnik-convert: the conversion run from a terminal.
#include "commandline.h"
#include "console.h"
#include "files.h"
#include "messagesink.h"
#include "precincts.h"
#include "run.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace wsadnik;

// The core tells as it goes; which stream a message belongs on is known only
// from the outcome.
class CollectingSink : public MessageSink {
public:
    void tell(std::string_view text) override { m_lines.emplace_back(text); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

void printError(const std::string& text) { platform::print(platform::Stream::Err, text); }

// What a successful run prints, and its exit code. The program's own output
// failing (a full disk) fails the run, even after the batch files were saved:
// the caller did not get what it asked for. A reader that went away (a closed
// pipe) wanted no more, and the run stays a success.
int printResult(const std::string& text)
{
    if (platform::print(platform::Stream::Out, text) != platform::PrintStatus::Failed)
        return cli::kExitSaved;
    printError("wsadnik-convert: nie można wypisać wyniku na standardowe wyjście\n");
    return cli::kExitFailed;
}

int refuse(const std::string& reason)
{
    printError("wsadnik-convert: " + reason + "\n" + "Użycie: " + cli::usageLine() + "\n"
               + "Opis: wsadnik-convert --help\n");
    return cli::kExitUsage;
}

// The messages show the batch file's full path, so a relative folder is made
// absolute. Paths are UTF-8 here, which std::filesystem takes only as char8_t.
std::string absoluteFolder(const std::string& folder)
{
    std::error_code error;
    const std::u8string utf8(folder.begin(), folder.end());
    std::filesystem::path path = std::filesystem::absolute(utf8, error).lexically_normal();
    if (error)
        return folder;
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    const std::u8string absolute = path.u8string();
    return std::string(absolute.begin(), absolute.end());
}

int convert(const cli::Request& request)
{
    const std::string folder = request.appFolder.empty() ? platform::ApplicationFolder()
                                                         : absoluteFolder(request.appFolder);
    const std::string suffix = ";" + request.kerg + ";" + request.precinct + ";";
    CollectingSink sink;
    const ConversionOptions options{.strict = request.strict};
    const ConversionResult result =
        request.kinds.size() == 1
            ? ConvertPointFile(request.file, *request.kinds.front(), suffix, folder, sink, options)
            : ConvertPointFile(request.file, request.kinds, suffix, folder, sink, options);

    std::string told;
    for (const std::string& line : sink.lines())
        told.append(line).append("\n");

    switch (result.outcome) {
    case ConversionOutcome::Saved:
        return printResult(told);
    case ConversionOutcome::FormatError:
        printError(told);
        return cli::kExitFormatError;
    case ConversionOutcome::Failed:
        // The core keeps silent only for a folder given as input, as the
        // picker wants; a terminal user is told.
        if (sink.lines().empty())
            told = "Plik punktów jest folderem: " + result.path + "\n";
        printError(told);
        return cli::kExitFailed;
    }
    return cli::kExitFailed;
}

}  // namespace

int main(int argc, char* argv[])
{
    platform::preparePrinting();
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    const cli::ParsedCommandLine parsed =
        cli::parseCommandLine(std::span<const std::string>(args).subspan(args.empty() ? 0 : 1));
    if (!parsed.error.empty())
        return refuse(parsed.error);

    switch (parsed.request.action) {
    case cli::Request::Action::Help:
        return printResult(cli::helpText());
    case cli::Request::Action::ListPrecincts: {
        std::string names;
        // In the dialog's order, so that a name is found where the user knows it.
        for (std::string_view name : precinctListOrder())
            names.append(name).append("\n");
        return printResult(names);
    }
    case cli::Request::Action::Convert:
        return convert(parsed.request);
    }
    return cli::kExitUsage;
}
