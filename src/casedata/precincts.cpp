/*
 * Holds the precinct names as a compile-time table and gives them out in two orders: as entered,
 * and sorted by comparePolish. The sorted copy is made on the first request and kept, so later
 * calls only return a view of it. Both spans, and the names in them, point at static storage and
 * stay valid while the program runs.
 */
#include "precincts.h"

#include "polishorder.h"

#include <algorithm>
#include <array>

namespace wsadnik {

namespace {

using namespace std::string_view_literals;

// Register order, commune by commune; the list box sorts them for the user.
// "Wola" lies in two communes and so stands twice.
constexpr std::array<std::string_view, 165> kRegister{
    "Chąśno"sv, "Bąków"sv, "Sromów"sv, "Zduny"sv, "Mąkolice"sv, "Ślęzany"sv, "Zielkowice"sv,
    "Goleńsko"sv, "Bełchów"sv, "Czatolin"sv, "Niespusza"sv, "Łosie"sv, "Sielce"sv, "Wyborów"sv,
    "Osiny"sv, "Zalesie Dolne"sv, "Adamów"sv, "Śliwniki"sv, "Złaków"sv, "Grabów"sv,
    "Kiernozia -1"sv, "Kiernozia -2"sv, "Kiernozia -3"sv, "Kiernozia -4"sv, "Kiernozia -5"sv,
    "Kiernozia -6"sv, "Kiernozia -7"sv, "Kiernozia -8"sv, "Kiernozia -9"sv, "Kiernozia -10"sv,
    "Chruślin"sv, "Karsznice"sv, "Płaskocin"sv, "Mysłaków"sv, "Kocierzew"sv, "Zdziarów"sv,
    "Babice"sv, "Łyszkowice"sv, "Kęszyce"sv, "Ciebłowice"sv, "Gągolin"sv, "Konopnica"sv,
    "Sokołów"sv, "Łęki"sv, "Janowice"sv, "Maurzyce"sv, "Głogowiec"sv, "Walewice"sv,
    "Dzierzgów"sv, "Skowroda"sv, "Kompina"sv, "Pilaszków"sv, "Bartniki"sv, "Okręt"sv,
    "Zawady"sv, "Łowinek -1"sv, "Łowinek -2"sv, "Łowinek -3"sv, "Łowinek -4"sv, "Łowinek -5"sv,
    "Łowinek -6"sv, "Łowinek -7"sv, "Łowinek -8"sv, "Łowinek -9"sv, "Łowinek -10"sv,
    "Łowinek -11"sv, "Brzeziny"sv, "Retki"sv, "Budziszewice"sv, "Źrebce"sv, "Wola"sv,
    "Kamień"sv, "Zabostów"sv, "Wiskienica"sv, "Świące"sv, "Jasionna"sv, "Marywil"sv,
    "Świeryż"sv, "Gaj"sv, "Przezwiska"sv, "Żuków"sv, "Klewków"sv, "Domaniewice"sv, "Kozłów"sv,
    "Lipnice"sv, "Śleszyn"sv, "Boguszyce"sv, "Kalenice"sv, "Wólka Zduńska"sv, "Ożarów"sv,
    "Różyce"sv, "Rybno"sv, "Żychów -1"sv, "Żychów -2"sv, "Żychów -3"sv, "Żychów -4"sv,
    "Łaźniki"sv, "Wola"sv, "Szymanowice"sv, "Ściborzyce"sv, "Strzelce"sv, "Grzybów"sv,
    "Pęcławice"sv, "Seligów"sv, "Zgoda"sv, "Ługi"sv, "Stara Wola"sv, "Niedźwiada"sv,
    "Mięckie"sv, "Żelazna"sv, "Dzierzbice"sv, "Górki Małe"sv, "Chełmno"sv, "Gołębiewo"sv,
    "Lisiewice"sv, "Łagiewniki"sv, "Orłów"sv, "Sanogoszcz"sv, "Śmiardów"sv, "Nowa Wieś"sv,
    "Urbańszczyzna"sv, "Krępa"sv, "Dąbkowice"sv, "Trzcianka"sv, "Bielawy"sv, "Rząśno"sv,
    "Boczki"sv, "Rogóźno -1"sv, "Rogóźno -2"sv, "Rogóźno -3"sv, "Otolice"sv, "Piaski"sv,
    "Wierznowice"sv, "Stachlew"sv, "Żydów"sv, "Psary"sv, "Żabieniec"sv, "Jamno"sv, "Ciosny"sv,
    "Uchań"sv, "Ponikwa"sv, "Żerniki"sv, "Polesie"sv, "Tkaczew"sv, "Wejsce"sv, "Jeziorko"sv,
    "Borowiec"sv, "Pniewo"sv, "Popów"sv, "Bukowiec"sv, "Grodzisk 1"sv, "Grodzisk 2"sv,
    "Białobrzegi"sv, "Jackowice"sv, "Szczudłów"sv, "Tatar"sv, "Bogoria"sv, "Wrzeczko"sv,
    "Nieborów"sv, "Gostków"sv, "Dąbrowa"sv, "Celestynów"sv, "Nowostawy"sv, "Kuczków"sv,
    "Żdżary"sv,
};

}  // namespace

// The span covers the table itself, so an index plus one is the entry number: index 70 is the
// first "Wola", entry 71.
std::span<const std::string_view> precinctRegister()
{
    return kRegister;
}

std::span<const std::string_view> precinctListOrder()
{
    // Static, because the returned span would otherwise point at a destroyed local array. The
    // language runs the initialiser once, even when several threads call first.
    static const std::array<std::string_view, kRegister.size()> list = [] {
        // Sorts a copy, since precinctRegister needs the table's own order unchanged. Only the
        // views move, not the text.
        std::array<std::string_view, kRegister.size()> names = kRegister;
        // The test has to be < 0: with <= 0 the two "Wola" would each come before the other, which
        // a sort does not allow. "Kiernozia -2" and "Kiernozia -10" match up to the hyphen, then 2
        // against 10 puts the first ahead.
        std::ranges::stable_sort(names, [](std::string_view a, std::string_view b) {
            return comparePolish(a, b) < 0;
        });
        return names;
    }();
    return list;
}

}  // namespace wsadnik
