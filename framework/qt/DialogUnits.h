#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace ziqiao {

// The font a template asks for, or the nearest we have: the face itself, a
// Song/Ming-style CJK face (the style of 宋体), or the desktop's CJK font.
QFont DialogFont(const QString& face, int pointSize);
// The Song/Ming faces tried, in order, when the template's face is missing.
const QStringList& SongStyleFallbacks();

// A dialog unit is a quarter of the font's average character width across
// and an eighth of its height down, so a template keeps its proportions at
// any font size and screen scale.
struct DialogBaseUnits {
    int cx;  // average character width, pixels
    int cy;  // character height, pixels
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// Dialog units to pixels, rounded to nearest as the old platform's MulDiv does.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base);
QRect MapDialogRect(int x, int y, int cx, int cy, DialogBaseUnits base);

// Where a window of `size` goes: centred over `owner` when there is one (a
// valid rectangle), else centred in `workArea`; in both cases kept inside
// `workArea`, its top-left corner winning when it is larger than that.
QPoint CenteredTopLeft(QSize size, const QRect& owner, const QRect& workArea);

}  // namespace ziqiao
