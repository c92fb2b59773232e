#pragma once

// What the batch files must hold: the kinds' table and the line layout
// written out, and the case data the tests convert under. Tests compare the
// program's output with these bytes, never with the program's own table, so
// that a wrong row there fails them. Header only and free of the program's
// headers: the window tests include it too.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace wsadnik::expected {

struct Kind {
    std::string_view caption;
    std::string_view picker;
    std::array<std::string_view, 4> codes;  // a one-letter kind has two
    std::string_view file;                  // in wsad/
    std::string_view objectCode;
    std::string_view header;                // Windows-1250, without its line end

    std::span<const std::string_view> accepted() const
    {
        return std::span(codes).first(codes[2].empty() ? 2 : 4);
    }

    // Exactly as written: the table lists every case a code may take.
    bool takes(std::string_view code) const
    {
        const std::span<const std::string_view> codes = accepted();
        return std::ranges::find(codes, code) != codes.end();
    }
};

// In the chooser's menu order, the order in which a run of all kinds takes them.
inline constexpr Kind kKinds[] = {
    {"CO", "Lista_plik_co", {"CO", "co", "Co", "cO"}, "co.wsd", "GZPCPZ",
     "#Punkty cieplne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"E", "Lista_plik_e", {"e", "E"}, "energia.wsd", "GZPEPZ",
     "#Punkty elektroenergetyczne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"G", "Lista_plik_g", {"g", "G"}, "gaz.wsd", "GZPGPZ",
     "#Punkty gazowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"K", "Lista_plik_k", {"K", "k"}, "kanaliza.wsd", "GZPKPZ",
     "#Punkty kanalizacyjne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"T", "Lista_plik_t", {"T", "t"}, "telefon.wsd", "GZPTPZ",
     "#Punkty telekom. ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"TV", "Lista_plik_tv", {"TV", "tv", "Tv", "tV"}, "tv.wsd", "GZPSPZ",
     "#Punkty specjalne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"W", "Lista_plik_w", {"W", "w"}, "woda.wsd", "GZPWPZ",
     "#Punkty wodoci\xB9" "gowe ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
    {"I", "Lista_plik_i", {"I", "i"}, "inne.wsd", "GZPSPZ",
     "#Punkty specjalne ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"},
};

// The row of a caption as the table spells it; a caption not there is a
// mistake in the test, and stops it.
constexpr const Kind& kind(std::string_view caption)
{
    for (const Kind& row : kKinds) {
        if (row.caption == caption)
            return row;
    }
    throw "no such kind in the table";
}

inline constexpr std::string_view kEndLine = "#_KONIEC";
inline constexpr std::string_view kConstantFields = "P;1;2;";  // the last three fields
inline constexpr std::string_view kLineEnd = "\r\n";

// A case number and precinct as the dialog hands them to a run (UTF-8), and
// as the record lines carry them (Windows-1250).
struct CaseData {
    std::string_view kerg;
    std::string_view precinct;
    std::string_view suffix;      // ";" + kerg + ";" + precinct + ";"
    std::string_view suffix1250;
};

inline constexpr CaseData kCase{"K-12/04", "Obręb 3", ";K-12/04;Obręb 3;", ";K-12/04;Obr\xEA" "b 3;"};
// The converter takes only a precinct of the register.
inline constexpr CaseData kRegisterCase{"K-12/04", "Łaźniki", ";K-12/04;Łaźniki;",
                                        ";K-12/04;\xA3" "a\x9F" "niki;"};

// A record line: items are the four values already joined by ";".
inline std::string recordLine(const Kind& kind, std::string_view items,
                              std::string_view suffix1250 = kCase.suffix1250)
{
    std::string line(kind.objectCode);
    line.append(";").append(items).append(suffix1250).append(kConstantFields).append(kLineEnd);
    return line;
}

inline std::string headerLine(const Kind& kind)
{
    return std::string(kind.header).append(kLineEnd);
}

inline std::string endLine() { return std::string(kEndLine).append(kLineEnd); }

// A whole batch file of the kind around its record lines.
inline std::string batchFile(const Kind& kind, std::string_view records)
{
    return headerLine(kind).append(records).append(endLine());
}

}  // namespace wsadnik::expected
