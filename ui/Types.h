#pragma once

// Small value types of the layer: rectangles, alignment, and the scaling arithmetic.

#include <QRect>

// A rectangle as the component layer speaks of it: Left <= x < Right, Top <= y < Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// number * numerator / denominator, rounded to the nearest whole number, halves away from zero.
inline int MulDiv(int number, int numerator, int denominator) {
    Q_ASSERT(denominator > 0);
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
