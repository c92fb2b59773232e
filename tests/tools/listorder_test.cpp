// The converter prints the register in the order of plain C++; the dialog's
// list box sorts it with the desktop's collation. The two must agree.
#include "controls.h"
#include "polishorder.h"
#include "precincts.h"

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

using wsadnik::platform::polishCollator;

// The length is passed along because a string_view need not end in a NUL byte.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A comparison promises no more than the sign of its result, so -7 and -1 must count as the same
// answer before they are held against the table.
int sign(int order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

class ListOrder : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv, so these must outlive SetUpTestSuite;
        // static storage sees to that. The offscreen platform lets the widgets run without a
        // display.
        static int argc = 3;
        static char name[] = "listorder", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        s_application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() { delete s_application; }

    // Owned by the suite: made before its first test and deleted after its last, since a widget
    // may not be built without an application.
    static QApplication* s_application;
};

QApplication* ListOrder::s_application = nullptr;

TEST_F(ListOrder, ConverterListsThePrecinctsAsTheDialogsListBoxShowsThem)
{
    wsadnik::platform::SortedListBox list;
    // Names go in as the register has them, so the order read back below is the list box's own.
    for (std::string_view name : wsadnik::precinctRegister())
        list.AddItem(text(name));
    const auto order = wsadnik::precinctListOrder();
    // An assertion, since the loop indexes order by the list's count.
    ASSERT_EQ(std::size_t(list.count()), order.size());
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.item(i)->text().toStdString(), std::string(order[std::size_t(i)]));
    }
}

TEST_F(ListOrder, PolishOrderAgreesWithTheDesktopsCollation)
{
    // order is the sign expected for a against b: "Wola 9" against "Wola 10" gives -1, as digits
    // count by value, and 0 means a tie.
    const struct {
        const char* a;
        const char* b;
        int order;
    } pairs[] = {
        {"Brzeg -2", "Brzeg -10", -1},
        {"Wola 1", "Wola 2", -1},
        {"Wola 9", "Wola 10", -1},
        {"Lipno", "Łąka", -1},
        {"Łąka", "Maków", -1},
        {"Zawada", "Źródła", -1},
        {"Źródła", "Żabno", -1},
        {"Sokół", "Śliwice", -1},
        {"Dab", "Dąb", -1},
        {"Dąb", "Dba", -1},
        {"Cyc", "Ćma", -1},
        {"Ćma", "Dno", -1},
        {"Ega", "Ęga", -1},
        {"Nz", "Ńa", -1},
        {"Ńz", "Oa", -1},
        {"Ozy", "Óa", -1},
        {"Góra", "Gostynin", 1},
        {"Wola", "Wola Duża", -1},
        {"Wola Duża", "Wolany", -1},
        {"Nowa Wieś", "Nowawieś", -1},
        {"wola", "Wola", -1},
        {"Wola", "Wola", 0},
        {"Rogóźno -3", "Rogóźno -3", 0},
        {"ŻUKÓW", "żuków", 1},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.a) + " / " + pair.b);
        EXPECT_EQ(sign(wsadnik::comparePolish(pair.a, pair.b)), pair.order);
        // Swapping the arguments must flip the sign, and a tie must stay a tie.
        EXPECT_EQ(sign(wsadnik::comparePolish(pair.b, pair.a)), -pair.order);
        EXPECT_EQ(sign(polishCollator().compare(text(pair.a), text(pair.b))), pair.order);
    }
}

}  // namespace
