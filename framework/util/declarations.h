// Forward declarations of the colour and geometry value types.
#pragma once

class Color;

template <typename T> struct TPoint;
template <typename T> class TSize;
template <typename T> class TRect;

using Point = TPoint<int>;
using PointF = TPoint<float>;
using Size = TSize<int>;
using SizeF = TSize<float>;
using Rect = TRect<int>;
using RectF = TRect<float>;
