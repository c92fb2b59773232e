/*
 * Runs ConvertPointFile with a recording sink and gathers the outcome in a Converted. The caption
 * overloads look the kind up and pass it on as an array of one; convertBytes first writes the
 * bytes into a fresh application folder and then goes through convert, so one function does the
 * actual run.
 */
#include "conversionrun.h"

#include "testfiles.h"

#include <array>
#include <filesystem>

namespace wsadnik::test {

namespace fs = std::filesystem;

fs::path fromUtf8(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::map<std::string, std::string> batchesIn(const std::string& applicationFolder)
{
    std::map<std::string, std::string> batches;
    const fs::path folder = fromUtf8(applicationFolder) / "wsad";
    // With an error code, a missing folder gives an empty map instead of an exception.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return batches;
    for (const std::string& name : folderNames(folder))
        batches[name] = fs::is_directory(folder / name, error) ? "(folder)" : readFile(folder / name);
    return batches;
}

// An empty file and a missing one look the same here; look into batches to tell them apart.
std::string Converted::batch(std::string_view name) const
{
    const auto found = batches.find(std::string(name));
    return found == batches.end() ? std::string() : found->second;
}

Converted convert(const std::string& applicationFolder, const std::string& input,
                  std::span<const PointKind* const> kinds, std::string_view suffix,
                  const ConversionOptions& options)
{
    RecordingSink sink;
    Converted run;
    run.result = ConvertPointFile(input, kinds, suffix, applicationFolder, sink, options);
    run.messages = std::move(sink.messages);
    // Read after the run, so files that lay in the folder before it are listed as well.
    run.batches = batchesIn(applicationFolder);
    return run;
}

Converted convert(const std::string& applicationFolder, const std::string& input, std::string_view caption,
                  std::string_view suffix, const ConversionOptions& options)
{
    const std::array<const PointKind*, 1> kinds{findKind(caption)};
    return convert(applicationFolder, input, kinds, suffix, options);
}

Converted convertBytes(std::string_view bytes, std::span<const PointKind* const> kinds, std::string_view suffix,
                       const ConversionOptions& options)
{
    // Must outlive the convert call, which reads the batches back from this folder.
    AppFolder app;
    Converted run = convert(app.path(), app.write("punkty.txt", bytes), kinds, suffix, options);
    // Replaces each occurrence of the folder's path: with the folder /tmp/a, "/tmp/a/wsad/co.wsd"
    // becomes "APP/wsad/co.wsd". The batches' bytes are left as they were.
    const auto named = [&app](std::string& text) {
        for (std::size_t at; (at = text.find(app.path())) != std::string::npos;)
            text.replace(at, app.path().size(), "APP");
    };
    for (std::string& message : run.messages)
        named(message);
    named(run.result.path);
    return run;
}

Converted convertBytes(std::string_view bytes, std::string_view caption, std::string_view suffix,
                       const ConversionOptions& options)
{
    const std::array<const PointKind*, 1> kinds{findKind(caption)};
    return convertBytes(bytes, kinds, suffix, options);
}

}  // namespace wsadnik::test
