#include "framework/qt/DialogUnits.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace ziqiao {

const QStringList& SongStyleFallbacks() {
    static const QStringList faces = {
        u"AR PL UMing CN"_s,    u"AR PL UMing TW"_s,      u"AR PL UMing HK"_s,
        u"AR PL SungtiL GB"_s,  u"Noto Serif CJK SC"_s,   u"Source Han Serif SC"_s,
        u"Noto Serif CJK TC"_s, u"Source Han Serif TC"_s,
    };
    return faces;
}

QFont DialogFont(const QString& face, int pointSize) {
    QStringList wanted{face};
    // fontconfig may know 宋体 only by its Latin name.
    if (face == u"宋体"_s) wanted << u"SimSun"_s << u"NSimSun"_s;
    wanted << SongStyleFallbacks();
    for (const QString& family : wanted) {
        if (QFontDatabase::hasFamily(family)) return QFont(family, pointSize);
    }
    // The desktop's own font: fontconfig fills in its CJK glyphs.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(pointSize);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // Averaged over the Latin letters, rounded to nearest: that is how the old
    // platform measured its dialog fonts, and a CJK font's own average would
    // count the full-width glyphs and double every width.
    const int width =
        metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s);
    return {(width / 26 + 1) / 2, metrics.height()};
}

namespace {
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}
}  // namespace

int DialogUnitsToPixelsX(int units, DialogBaseUnits base) { return MulDiv(units, base.cx, 4); }
int DialogUnitsToPixelsY(int units, DialogBaseUnits base) { return MulDiv(units, base.cy, 8); }

QRect MapDialogRect(int x, int y, int cx, int cy, DialogBaseUnits base) {
    return {DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base),
            DialogUnitsToPixelsX(cx, base), DialogUnitsToPixelsY(cy, base)};
}

QPoint CenteredTopLeft(QSize size, const QRect& owner, const QRect& workArea) {
    const QRect& around = owner.isValid() ? owner : workArea;
    int x = around.x() + (around.width() - size.width()) / 2;
    int y = around.y() + (around.height() - size.height()) / 2;
    x = std::min(x, workArea.x() + workArea.width() - size.width());
    y = std::min(y, workArea.y() + workArea.height() - size.height());
    x = std::max(x, workArea.x());
    y = std::max(y, workArea.y());
    return {x, y};
}

}  // namespace ziqiao
