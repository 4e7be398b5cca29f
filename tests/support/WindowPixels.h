#pragma once

// The pixels a window shows, as the platform holds them, compared with a paint of the whole window
// from scratch: how tests find out whether painting only parts of it left anything wrong.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

class QWidget;

// Paints now whatever the window has been asked to repaint, without asking for more.
void PaintPending(QWidget* window);

// What the platform shows of the window: its backing store, not a new rendering.
QImage ShownPixels(QWidget* window);

// The first pixel where two pictures differ and how many do, or an empty text when they are equal.
QString PixelDifference(const QImage& shown, const QImage& fresh);

// Paints what is pending, takes the pixels shown, renders the whole window anew and compares the two
// within area (window coordinates; by default the whole window; an empty one holds no pixel to
// differ). On a difference both pictures are saved in the temporary folder under name, which the
// text names.
// Pixels within leftOut (window coordinates) are not compared.
QString DifferenceFromAFreshPaint(QWidget* window, const QString& name, const QRect& area = {},
                                  const QRegion& leftOut = {});

// The part of its window that widget paints, with whatever lies over it: its rectangle as far as
// its ancestors show it.
QRect AreaInWindow(const QWidget* widget);
