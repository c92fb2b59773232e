/*
 * Turns the argument list into a Request or a Polish reason for refusing it, and builds the usage
 * and help texts. parseCommandLine() passes over the arguments once, sorting them into flags,
 * options with values and file names, and stops at the first malformed one. For a conversion,
 * check() then validates what was collected and fills in the request. Callers must look at the
 * error before using the request, which may be half filled when a check fails. The captions and
 * the usage halves are shared, so that refusals and help agree.
 */
#include "commandline.h"

#include "batchfield.h"
#include "precincts.h"

#include <algorithm>
#include <optional>

namespace wsadnik::cli {

namespace {

// Folds only ASCII letters, whatever the locale, and compares other UTF-8 bytes as they are.
// Strings of different length are unequal.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

// Each caption brings its own separator, so "all" can close the list: captions A and B would give
// "A, B, all".
std::string captions()
{
    std::string text;
    for (const PointKind& kind : pointKinds())
        text += std::string(kind.caption) + ", ";
    return text + "all";
}

// An option that was not given has no value, while one given as "" has an empty one. The missing
// and repeated option checks rely on that difference.
struct Option {
    std::string_view name;
    std::optional<std::string> value;
};

// Returns the first reason for refusal, or an empty string when the request is complete.
std::string check(Request& request, std::span<Option> options, const std::vector<std::string>& files)
{
    // Runs first because the code below dereferences all three values without asking again.
    for (const Option& option : options) {
        if (!option.value)
            return "Brak opcji " + std::string(option.name) + ".";
    }
    if (files.empty())
        return "Brak pliku punktów.";
    if (files.size() > 1)
        return "Podano więcej niż jeden plik punktów: " + files[1] + ".";

    const std::string& kind = *options[0].value;
    // Tried before findKind(), so "all" can never name a single kind. The request stores pointers
    // to the rows, not copies.
    if (equalsIgnoringCase(kind, "all")) {
        const std::span<const PointKind* const> rows = allPointKinds();
        request.kinds.assign(rows.begin(), rows.end());
    } else if (const PointKind* row = findKind(kind)) {
        request.kinds.push_back(row);
    } else {
        return "Nieznany rodzaj punktów „" + kind + "”; dozwolone: " + captions() + ".";
    }

    request.kerg = *options[1].value;
    // Tested ahead of the character check so that an empty number gets its own message.
    if (request.kerg.empty())
        return "Numer sprawy (--kerg) nie może być pusty.";
    // The batch format has no quoting: such a number would shift the columns.
    if (!fitsBatchField(request.kerg))
        return "Numer sprawy (--kerg) zawiera średnik, znak sterujący lub znak spoza "
               "strony kodowej Windows-1250.";

    request.precinct = *options[2].value;
    const auto precincts = precinctRegister();
    // The match is exact: different case or an extra space is refused.
    if (std::ranges::find(precincts, request.precinct) == precincts.end())
        return "Obręb „" + request.precinct + "” nie występuje w rejestrze obrębów "
               "(wypisuje go wsadnik-convert --list-precincts).";

    // Exactly one file is left here, as none and several were refused above.
    request.file = files.front();
    return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string> args)
{
    ParsedCommandLine parsed;
    Request& request = parsed.request;
    // Without this, an empty call would be answered with a complaint about the missing --kind.
    if (args.empty()) {
        parsed.error = "Brak argumentów.";
        return parsed;
    }

    // The order of the first three is the order in which check() reads them.
    Option options[] = {{"--kind", {}}, {"--kerg", {}}, {"--precinct", {}}};
    // Kept out of the array because check() demands a value for every entry there, and this option
    // may be left out.
    std::optional<std::string> appFolder;
    std::vector<std::string> files;
    bool help = false;
    bool listPrecincts = false;
    bool onlyFiles = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" counts as a file name, and so does everything after "--", which lets a name
        // such as -points.txt through.
        if (onlyFiles || arg == "-" || !arg.starts_with('-')) {
            files.emplace_back(arg);
            continue;
        }
        // Reached only the first time; a second "--" is already taken as a file name above.
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        // Only noted, not acted on yet, so an unknown option after --help is still refused.
        if (arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "--list-precincts") {
            listPrecincts = true;
            continue;
        }
        if (arg == "--strict") {
            request.strict = true;
            continue;
        }
        // Options with a value share one path: target points to the slot to fill. Names must match
        // whole, so --kind=KOD is an unknown option.
        std::optional<std::string>* target = arg == "--app-folder" ? &appFolder : nullptr;
        for (Option& option : options) {
            if (arg == option.name)
                target = &option.value;
        }
        if (!target) {
            parsed.error = "Nieznana opcja " + std::string(arg) + ".";
            return parsed;
        }
        // An empty value counts as given, so --kerg "" followed by --kerg 5 is refused as a
        // repeat.
        if (target->has_value()) {
            parsed.error = "Opcja " + std::string(arg) + " podana więcej niż raz.";
            return parsed;
        }
        // Guards the step to the next argument. That argument becomes the value whatever it looks
        // like: in --kerg --strict the number is "--strict" and the flag stays unset.
        if (i + 1 == args.size()) {
            parsed.error = "Brak wartości opcji " + std::string(arg) + ".";
            return parsed;
        }
        *target = args[++i];
    }

    // Help wins over --list-precincts and skips check(), so no required option has to be present.
    if (help) {
        request.action = Request::Action::Help;
    } else if (listPrecincts) {
        request.action = Request::Action::ListPrecincts;
        // Counts every argument, so even --list-precincts given twice is refused.
        if (args.size() != 1)
            parsed.error = "Opcja --list-precincts nie łączy się z innymi argumentami.";
    } else {
        // In a request an empty folder means the program's own. An explicit empty value is
        // therefore refused below, or it would silently select that folder.
        request.appFolder = appFolder.value_or(std::string());
        if (appFolder && appFolder->empty())
            parsed.error = "Folder aplikacji (--app-folder) nie może być pusty.";
        else
            parsed.error = check(request, options, files);
    }
    return parsed;
}

namespace {

// The usage in two halves, which the description shows on two lines to fit
// an 80-column console.
constexpr std::string_view kUsageStart = "wsadnik-convert [--app-folder FOLDER] [--strict] --kind KOD";
// Neither half has a space or line break at the joint: usageLine() adds a space there, helpText()
// a line break and an indent.
constexpr std::string_view kUsageEnd = "--kerg NUMER --precinct OBRĘB PLIK";

}  // namespace

// The one-line form, for use where a refusal is printed.
std::string usageLine()
{
    return std::string(kUsageStart) + " " + std::string(kUsageEnd);
}

// Builds the table of kinds first, then sets it into the fixed text.
std::string helpText()
{
    std::string kinds;
    for (const PointKind& kind : pointKinds()) {
        // Pads the caption to four columns: two characters get two spaces. The subtraction is
        // unsigned, so a caption must not exceed four characters; a longer one would ask for an
        // enormous string.
        kinds += "  " + std::string(kind.caption) + std::string(4 - kind.caption.size(), ' ')
               + "wsad/" + std::string(kind.outputFile) + "\n";
    }

    // The text spells out the number of kinds ("osiem", "ośmiu") and repeats the exit codes of
    // commandline.h as plain digits. Neither follows a change in the code, so a new kind or code
    // has to be entered here by hand.
    return "Zamienia plik punktów (Punkty ZUDP) na plik wsadu wybranego rodzaju punktów.\n"
           "\n"
           "Użycie:\n"
           "  " + std::string(kUsageStart) + "\n"
           "                  " + std::string(kUsageEnd) + "\n"
           "  wsadnik-convert --list-precincts\n"
           "  wsadnik-convert --help\n"
           "\n"
           "  PLIK                 plik punktów: rekordy po pięć elementów (numer, X, Y, H,\n"
           "                       kod rodzaju) rozdzielonych przecinkami lub końcami\n"
           "                       wierszy.\n"
           "  --kind KOD           rodzaj punktów: " + captions() + "\n"
           "                       (wielkość liter dowolna); all czyta plik raz i zapisuje\n"
           "                       wszystkie osiem plików wsadu albo, przy błędzie,\n"
           "                       żadnego.\n"
           "  --kerg NUMER         numer sprawy (KERG); nie może być pusty ani zawierać\n"
           "                       średnika, znaku sterującego lub znaku spoza strony\n"
           "                       kodowej Windows-1250.\n"
           "  --precinct OBRĘB     obręb, dokładnie jak w rejestrze obrębów.\n"
           "  --app-folder FOLDER  folder aplikacji; pliki wsadu trafiają do FOLDER/wsad/,\n"
           "                       który musi istnieć. Domyślnie folder programu.\n"
           "  --strict             rekord z kodem spoza ośmiu rodzajów nie jest pomijany,\n"
           "                       lecz odrzuca plik (kod wyjścia 2), tak jak plik\n"
           "                       złożony z dwóch kodowań: wsad powstaje tylko z pliku,\n"
           "                       w którym nic nie pominięto i nic nie zniekształcono.\n"
           "  --list-precincts     wypisuje rejestr obrębów, po jednym w wierszu,\n"
           "                       alfabetycznie, jak lista w oknie danych sprawy.\n"
           "  --help               wypisuje ten opis.\n"
           "\n"
           "Numer sprawy i obręb podaje się w UTF-8. Pliki wsadu (Windows-1250, wiersze\n"
           "zakończone CR LF) dla poszczególnych rodzajów:\n"
           + kinds +
           "Wcześniejszy plik wsadu zostaje zastąpiony dopiero po udanej konwersji;\n"
           "po błędzie pozostaje taki, jaki był.\n"
           "\n"
           "Kody wyjścia:\n"
           "  0   dane zapisano; na wyjściu standardowym wiersz „Dane zapisano w pliku …”\n"
           "      dla każdego zapisanego pliku, a gdy pominięto rekordy z kodem spoza\n"
           "      ośmiu rodzajów, ich liczba i pierwszy z nich, oraz uwagi o pliku.\n"
           "  2   niepoprawny format pliku punktów albo plik, który nie jest tekstem\n"
           "      (arkusz, PDF); na wyjściu błędów także wiersz i numer elementu, przy\n"
           "      którym odczyt się nie powiódł, albo czym jest plik (z --strict:\n"
           "      liczba rekordów z kodem spoza ośmiu rodzajów i pierwszy z nich, albo\n"
           "      wiersze pliku w dwóch kodowaniach).\n"
           "  1   inny błąd: nie można otworzyć pliku punktów albo utworzyć lub zapisać\n"
           "      pliku wsadu (na przykład brak folderu wsad).\n"
           "  64  błędne wywołanie: nieznana lub brakująca opcja, nieznany rodzaj,\n"
           "      niedozwolony numer sprawy, obręb spoza rejestru; żaden plik nie jest\n"
           "      wtedy otwierany.\n";
}

}  // namespace wsadnik::cli
