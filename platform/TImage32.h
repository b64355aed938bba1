#pragma once

// The image control that shows a TBitmap32: it paints the bitmap from its top-left corner,
// each bitmap pixel as Scale × Scale pixels (nearest neighbour, never smoothed), or reduced,
// each shown pixel as the average of Reduction × Reduction bitmap pixels; and only the part a
// paint event exposes, so a sheet of any height and scale costs no more to show than the
// pixels on screen.

#include "platform/TBitmap32.h"

#include <QImage>
#include <QWidget>

#include <vector>

class TImage32 : public QWidget {
    Q_OBJECT

public:
    explicit TImage32(QWidget* parent = nullptr);

    // The control's own bitmap, which it shows from now on.
    TBitmap32& OwnBitmap()
    {
        FShown = nullptr;
        return FBitmap;
    }
    // The bitmap on show: the control's own, or one shown from elsewhere.
    const TBitmap32& Bitmap() const { return Shown(); }
    // Shows bitmap, which its owner keeps alive and unchanged while it is on show, without a
    // copy; null goes back to the control's own. Changed() follows as for any change.
    void ShowBitmap(const TBitmap32* bitmap) { FShown = bitmap; }

    // The bitmap's pixels laid out afresh: the area of full rows painted, in bitmap pixels,
    // whose colours all come from ShownColours (a control that lays the bitmap out gives
    // them); empty: the bitmap as it is. The band lies below the area. Takes effect as
    // Changed() does.
    void SetLayout(QSize area) { FLayout = area.isEmpty() ? QSize(0, 0) : area; }
    bool LaidOut() const { return !FLayout.isEmpty(); }
    // The area of full rows painted, in bitmap pixels: the layout's, or the bitmap's size.
    QSize Area() const { return LaidOut() ? FLayout : QSize(Shown().Width(), Shown().Height()); }

    // A band of rows below the bitmap, from its left edge, width × height bitmap pixels, that
    // is painted like the bitmap from ShownColours (which gives its colours, the bitmap
    // having none there); the rest of the band's rows is left unpainted. Empty: none.
    // Takes effect as Changed() does.
    QSize Band() const { return FBand; }
    void SetBand(QSize band) { FBand = band.isEmpty() ? QSize(0, 0) : band; }
    // The painted height in bitmap pixels: the bitmap's, and the band's below it.
    int PaintedHeight() const { return Area().height() + FBand.height(); }

    // A whole factor from 1 (clamped there); takes effect as Changed() does.
    int Scale() const { return FScale; }
    void SetScale(int scale);
    // 1 (none), or a divisor: 2, 4 or 8; a reduction shows at scale 1. Takes effect as
    // Changed() does.
    int Reduction() const { return FReduction; }
    void SetReduction(int divisor);
    // A length of the bitmap as shown, and the bitmap pixel under a shown position (floor).
    int ShownLength(int length) const;
    int BitmapAt(int shown) const;

    // Call after every change of the bitmap: the control takes the bitmap's size (its height
    // with the band's) times the scale when both of the bitmap's sides are above 0 (it keeps
    // its own size otherwise) and repaints.
    void Changed();

    // The shown colour (0xAARRGGBB, as a QImage::Format_RGB32 pixel) of bitmap colour c.
    static uint32_t ShownColour(uint32_t c)
    {
        return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
    }

protected:
    void paintEvent(QPaintEvent* event) override;

    // For controls that show the bitmap altered. A paint at scale 1 wraps the bitmap's rows
    // as they are unless AltersColours() is true; every other paint takes the bitmap's
    // colours through ShownColours, scales them into a buffer, and lets DecorateArea change
    // the pixels of area (in the control's coordinates) there. PaintOver then draws over
    // the painted bitmap, clipped to the exposed part, in every paint.
    virtual bool AltersColours() const { return false; }
    // The colours (0x00BBGGRR) of count bitmap pixels from (x, y) as they are to be shown:
    // the bitmap's own, or written into scratch. Rows from the bitmap's height on are the
    // band's: a control with a band gives them (here they are black).
    virtual const uint32_t* ShownColours(int x, int y, int count, uint32_t* scratch) const;
    virtual void DecorateArea(QImage& buffer, const QRect& area) const;
    virtual void PaintOver(QPainter& painter, const QRect& exposed) const;

    // The scaled pixels of area, which lies inside the scaled bitmap or inside the band, into
    // buffer (sized to area, Format_RGB32).
    void RenderArea(const QRect& area, QImage& buffer) const;
    // RenderArea for a reduction: each shown pixel the average of its block's shown colours.
    void RenderReduced(const QRect& area, QImage& buffer) const;

private:
    const TBitmap32& Shown() const { return FShown ? *FShown : FBitmap; }
    void PaintArea(QPainter& painter, const QRect& area, bool inBitmap);

    TBitmap32 FBitmap;
    const TBitmap32* FShown = nullptr;
    int FScale = 1;
    int FReduction = 1;
    QSize FBand{0, 0};
    QSize FLayout{0, 0};
    QImage FBuffer;                        // kept between paints of the same size
    mutable std::vector<uint32_t> FScratch; // the rows of shown colours a reduced row covers
    mutable std::vector<uint32_t> FSums;    // a reduced row's averages
    mutable std::vector<const uint32_t*> FRows; // the rows of FScratch a reduced row averages
};
