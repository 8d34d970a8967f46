// The two dialogs against their templates: controls, kinds, texts, order,
// tab stops, default button, geometry; and the dialog-unit arithmetic.
#include <gtest/gtest.h>

#include <memory>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "framework/qt/DialogUnits.h"
#include "tests/support/TestApp.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/ConverterDlg.h"

namespace {

// Builds the converter and About dialogs and holds their widgets against a hand-written table of
// positions in dialog units. The parameterized tests run once per table entry: `make` creates a
// fresh dialog, its widgets are reached by position or by object name, and the expected rectangles
// are scaled with the base units of the dialog's own font. The remaining tests give fonts, unit
// counts and rectangles straight to the functions in `ziqiao` and compare the results, for the
// most part with literal numbers. A layout failure is therefore best read after the unit tests,
// since the layout checks rely on the same conversion.
enum class Kind { DefaultButton, Button, Radio, Frame, Label, Edit, Icon };

// One row of a dialog's table. `name` is the widget's object name and also the trace text of a
// failure. A null `text` leaves the wording unchecked, while an empty string demands that the
// control shows nothing; the other columns apply in both cases.
struct Expected {
    const char* name;
    Kind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
    bool tabStop;
};

// Holds a factory and not a dialog, because the table is built during static initialisation and Qt
// allows no widget before the application object exists. It also gives each test a dialog that no
// other test has touched.
struct DialogCase {
    const char* name;
    std::unique_ptr<CDialog> (*make)();
    const char* caption;
    int cx, cy;
    std::vector<Expected> controls;  // in template order
};

// Written out from the template tables, independently of ui/Resource.cpp.
const DialogCase kDialogs[] = {
    {"Convert",
     [] { return std::unique_ptr<CDialog>(std::make_unique<CConverterDlg>()); },
     "字桥--简繁字体互转",
     222,
     101,
     {
         {"IDOK", Kind::DefaultButton, "转换", 80, 86, 43, 14, true},
         {"IDC_VIEW_RESULT", Kind::Button, "查看", 129, 86, 43, 14, true},
         {"IDCANCEL", Kind::Button, "退出", 178, 86, 43, 14, true},
         {"IDC_TO_TRADITIONAL", Kind::Radio, "繁体字", 15, 73, 37, 11, false},
         {"IDC_TO_SIMPLIFIED", Kind::Radio, "简体字", 15, 85, 37, 11, false},
         {"IDC_BROWSE_SOURCE", Kind::Button, "...", 202, 15, 15, 13, true},
         {"IDC_BROWSE_TARGET", Kind::Button, "...", 202, 45, 15, 13, false},
         {"sourceLabel", Kind::Label, "选择要转换的文件:", 9, 3, 90, 9, false},
         {"IDC_SOURCE_PATH", Kind::Edit, "", 9, 15, 189, 13, false},
         {"IDC_TARGET_PATH", Kind::Edit, "", 9, 45, 189, 13, false},
         {"targetLabel", Kind::Label, "选择转换后保存的目标文件:", 10, 33, 125, 9, false},
         {"directionFrame", Kind::Frame, "转换结果", 10, 65, 66, 35, false},
     }},
    {"About",
     [] { return std::unique_ptr<CDialog>(std::make_unique<CAboutDlg>()); },
     "关于 字桥",
     235,
     55,
     {
         {"appIcon", Kind::Icon, "", 11, 17, 20, 20, false},
         {"versionLine", Kind::Label, "字桥1.0 版", 40, 9, 119, 8, false},
         {"makerLine", Kind::Label, nullptr, 40, 39, 119, 8, false},
         {"IDOK", Kind::DefaultButton, "确定", 178, 7, 50, 14, true},
         {"authorLine", Kind::Label, nullptr, 40, 24, 119, 8, false},
     }},
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failure would
// show the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// The parameter picks the dialog. The tests create it as a local variable, so it is destroyed
// before `env`.
class DialogLayout : public ::testing::TestWithParam<DialogCase> {
protected:
    // Constructed before the test body runs and destroyed after it, so it outlives the dialogs
    // made there.
    TestApp env;
};

// Reads the visible text through whichever class the widget has, since Qt has no common accessor:
// buttons and radio buttons share QAbstractButton, a frame has a title. Another class, or null,
// gives an empty string. A label that shows a pixmap has no text, which matches the "" in the
// icon's row.
QString TextOf(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

// Some kinds share a Qt class and are told apart by state: the two button kinds by isDefault(),
// label and icon by whether a pixmap is set. A widget of the wrong class gives a null cast and so
// false, without being dereferenced.
bool IsKind(const QWidget* w, Kind kind) {
    const auto* push = qobject_cast<const QPushButton*>(w);
    const auto* label = qobject_cast<const QLabel*>(w);
    switch (kind) {
        case Kind::DefaultButton:
            return push != nullptr && push->isDefault();
        case Kind::Button:
            return push != nullptr && !push->isDefault();
        case Kind::Radio:
            return qobject_cast<const QRadioButton*>(w) != nullptr;
        case Kind::Frame:
            return qobject_cast<const QGroupBox*>(w) != nullptr;
        case Kind::Label:
            return label != nullptr && label->pixmap().isNull();
        case Kind::Icon:
            return label != nullptr && !label->pixmap().isNull();
        case Kind::Edit: {
            const auto* edit = qobject_cast<const QLineEdit*>(w);
            // The path fields are part of the kind: an editable or frameless line edit does not
            // count as one.
            return edit != nullptr && edit->isReadOnly() && edit->hasFrame();
        }
    }
    // Reached when `kind` holds a value outside the enumerators; a new enumerator needs its own
    // case above.
    return false;
}

// Pairs controls and rows by index, so two swapped controls fail even if both are correct in
// themselves.
TEST_P(DialogLayout, ControlsAreTheTemplatesInTemplateOrder) {
    const DialogCase& c = GetParam();
    const std::unique_ptr<CDialog> dialog = c.make();
    const auto& controls = dialog->Controls();
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(controls.size(), c.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Expected& e = c.controls[i];
        const QWidget* w = controls[i].widget;
        SCOPED_TRACE(e.name);
        EXPECT_EQ(w->objectName(), Q(e.name));
        // Looking the name up has to lead back to the same widget, so a second control under that
        // name cannot hide behind the first.
        EXPECT_EQ(Control<QWidget>(*dialog, e.name), w);
        EXPECT_TRUE(IsKind(w, e.kind)) << w->metaObject()->className();
        if (e.text != nullptr) {
            EXPECT_EQ(TextOf(w), Q(e.text));
        }
        // Tests the one bit, as policies such as StrongFocus combine tab and click focus. A
        // control without a tab stop may still take focus by mouse.
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, e.tabStop);
        // The dialog has not been shown, so isVisible() would be false here; isVisibleTo() asks
        // whether the control would appear along with it.
        EXPECT_TRUE(w->isVisibleTo(dialog.get()));
    }
}

// Expected rectangles come from MapDialogRect with the font's real base units, so the test holds
// on machines with different fonts. It shows that the controls were placed by that mapping; the
// rounding itself is pinned by literal numbers in the DialogUnits tests.
TEST_P(DialogLayout, GeometryIsTheTemplatesInDialogUnitsOfTheFont) {
    const DialogCase& c = GetParam();
    const std::unique_ptr<CDialog> dialog = c.make();
    const ziqiao::DialogBaseUnits base = ziqiao::BaseUnitsOf(dialog->font());
    EXPECT_EQ(dialog->BaseUnits().cx, base.cx);
    EXPECT_EQ(dialog->BaseUnits().cy, base.cy);
    for (const Expected& e : c.controls) {
        SCOPED_TRACE(e.name);
        const QWidget* w = Control<QWidget>(*dialog, e.name);
        ASSERT_NE(w, nullptr);
        const QRect rect = ziqiao::MapDialogRect(e.x, e.y, e.cx, e.cy, base);
        if (e.kind == Kind::Icon) {
            // An icon static takes its icon's size at the template's place.
            EXPECT_EQ(RectInDialog(*w), QRect(rect.topLeft(), QSize(32, 32)));
        } else {
            EXPECT_EQ(RectInDialog(*w), rect);
        }
    }
    // Equal minimum and maximum sizes are what makes the dialog fixed, so both are compared with
    // the template's size.
    const QSize size = ziqiao::MapDialogRect(0, 0, c.cx, c.cy, base).size();
    EXPECT_EQ(dialog->minimumSize(), size);
    EXPECT_EQ(dialog->maximumSize(), size);
}

// Measures the text the widget really shows, so the rows with a null text are covered too. Frames,
// edits and the icon have no width check.
TEST_P(DialogLayout, TextsFitTheirControls) {
    const DialogCase& c = GetParam();
    const std::unique_ptr<CDialog> dialog = c.make();
    for (const Expected& e : c.controls) {
        SCOPED_TRACE(e.name);
        const QWidget* w = Control<QWidget>(*dialog, e.name);
        const QString text = TextOf(w);
        const int needed = QFontMetrics(w->font()).horizontalAdvance(text);
        if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = text;
            // The style decides how much room the round indicator takes, so the text is held
            // against the contents rectangle and not the whole width.
            const QRect contents =
                radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            EXPECT_LE(needed, contents.width());
        } else if (e.kind == Kind::Label) {
            // One line of its field: no wrap, no clipping.
            EXPECT_LE(needed, w->width());
            EXPECT_LE(QFontMetrics(w->font()).height(), w->height());
        } else if (e.kind == Kind::Button || e.kind == Kind::DefaultButton) {
            // Keeps at least 4 pixels of the button's width free of text.
            EXPECT_LE(needed, w->width() - 4);
        }
    }
}

// Checks the hints asked of the window manager, together with the size grip, which would offer
// resizing inside the dialog.
TEST_P(DialogLayout, FrameIsFixedWithCaptionAndCloseButtonOnly) {
    const DialogCase& c = GetParam();
    const std::unique_ptr<CDialog> dialog = c.make();
    EXPECT_EQ(dialog->windowTitle(), Q(c.caption));
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(dialog->isSizeGripEnabled());
}

// Which faces exist depends on the machine: the size is checked in any case, the family when at
// least one face of the list is installed.
TEST_P(DialogLayout, FontIsTheTemplatesOrASongStyleFace) {
    const std::unique_ptr<CDialog> dialog = GetParam().make();
    const QFont font = dialog->font();
    EXPECT_EQ(font.pointSize(), 9);
    QStringList song{Q("宋体"), Q("SimSun"), Q("NSimSun")};
    song << ziqiao::SongStyleFallbacks();
    bool anyInstalled = false;
    for (const QString& face : song) anyInstalled = anyInstalled || QFontDatabase::hasFamily(face);
    if (anyInstalled) {
        EXPECT_TRUE(song.contains(font.family())) << font.family().toStdString();
    }
}

// The entry's name becomes the last part of the test name, as in
// Templates/DialogLayout.TextsFitTheirControls/About. Names must therefore be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Templates, DialogLayout, ::testing::ValuesIn(kDialogs),
                         [](const auto& dialogCase) { return std::string(dialogCase.param.name); });

// The list of fallbacks is in order of preference: the first installed one must be the choice, so
// the loop returns at the first hit. With none installed, some family that does exist has to come
// out.
TEST(DialogFont, AMissingFaceFallsBackToAnInstalledSongStyleFace) {
    const QFont font = ziqiao::DialogFont(Q("No Such Face 9"), 12);
    EXPECT_EQ(font.pointSize(), 12);
    for (const QString& face : ziqiao::SongStyleFallbacks()) {
        if (QFontDatabase::hasFamily(face)) {
            EXPECT_EQ(font.family(), face);
            return;
        }
    }
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << "falls back to the desktop's font";
}

// The same number of units is converted along both axes, and `base` is the average character width
// and the height in pixels.
struct UnitCase {
    ziqiao::DialogBaseUnits base;
    int units;
    int x, y;  // pixels across and down
};

TEST(DialogUnits, QuarterAverageWidthAcrossEighthHeightDownRoundedToNearest) {
    const UnitCase cases[] = {
        {{6, 12}, 0, 0, 0},    {{6, 12}, 4, 6, 6},       {{6, 12}, 1, 2, 2},
        {{6, 12}, 43, 65, 65}, {{6, 12}, 13, 20, 20},    {{6, 12}, 9, 14, 14},
        {{7, 14}, 8, 14, 14},  {{7, 14}, 222, 389, 389}, {{8, 16}, 101, 202, 202},
        {{6, 12}, -3, -5, -5}, {{5, 13}, 3, 4, 5},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.base.cx << "x" << c.base.cy << " " << c.units);
        EXPECT_EQ(ziqiao::DialogUnitsToPixelsX(c.units, c.base), c.x);
        EXPECT_EQ(ziqiao::DialogUnitsToPixelsY(c.units, c.base), c.y);
    }
}

TEST(DialogUnits, BaseUnitsComeFromTheFontsOwnMetrics) {
    QFont small = ziqiao::DialogFont(Q("宋体"), 9);
    QFont large = small;
    large.setPointSize(18);
    const ziqiao::DialogBaseUnits a = ziqiao::BaseUnitsOf(small);
    const ziqiao::DialogBaseUnits b = ziqiao::BaseUnitsOf(large);
    EXPECT_EQ(a.cy, QFontMetrics(small).height());
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(b.cx, a.cx);
    EXPECT_GT(b.cy, a.cy);
    // The same template at twice the font size is about twice as large.
    const QRect s = ziqiao::MapDialogRect(0, 0, 222, 101, a);
    const QRect l = ziqiao::MapDialogRect(0, 0, 222, 101, b);
    // The tolerance is for metrics in whole pixels. A base width going from 6 to 13 would turn 222
    // units from 333 into 722 pixels, a ratio of 2.17, which still passes.
    EXPECT_NEAR(static_cast<double>(l.width()) / s.width(), 2.0, 0.25);
    EXPECT_NEAR(static_cast<double>(l.height()) / s.height(), 2.0, 0.25);
}

// An empty `owner` rectangle stands for a dialog without an owner.
struct CentreCase {
    const char* name;
    QSize size;
    QRect owner;
    QRect workArea;
    QPoint topLeft;
};

// Over an owner, x is 345 + (334 - 353) / 2 = 336, the half dropped towards zero. Near the right
// edge, 900 + (124 - 300) / 2 = 812 would run off the screen and is pulled back to 1024 - 300 =
// 724. When the size exceeds the work area, the top left corner wins and stays at 0, 0.
TEST(Centring, OverTheOwnerOrInTheWorkAreaAndAlwaysInsideIt) {
    const QRect screen(0, 0, 1024, 768);
    const CentreCase cases[] = {
        {"no owner: middle of the work area", {334, 152}, {}, screen, {345, 308}},
        {"work area with a panel", {200, 100}, {}, QRect(0, 30, 1024, 738), {412, 349}},
        {"over its owner", {353, 83}, QRect(345, 308, 334, 152), screen, {336, 342}},
        {"owner near the right edge", {300, 100}, QRect(900, 300, 124, 100), screen, {724, 300}},
        {"owner above the top", {300, 100}, QRect(100, -200, 300, 100), screen, {100, 0}},
        {"larger than the work area", {1200, 900}, {}, screen, {0, 0}},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ziqiao::CenteredTopLeft(c.size, c.owner, c.workArea), c.topLeft);
    }
}

}  // namespace
