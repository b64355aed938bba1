#include "platform/TImage32.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

uint32_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// Pixel (x, y) of the test pictures: every one differs from its neighbours.
uint32_t PatternAt(int x, int y)
{
    return Colour(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x + y));
}

void Fill(TBitmap32& bitmap, int firstRow = 0)
{
    for (int y = firstRow; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.ScanLine(y)[x] = PatternAt(x, y);
}

void ExpectShows(const QImage& picture, QPoint origin, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const uint32_t c = PatternAt(x, y);
            ASSERT_EQ(picture.pixel(x - origin.x(), y - origin.y()), qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF))
                << x << "," << y;
        }
}

TEST(Image32, PaintsTheBitmapOneToOneFromTheTopLeft)
{
    TImage32 image;
    image.OwnBitmap().SetSize(40, 30);
    Fill(image.OwnBitmap());
    image.Changed();
    ExpectShows(image.grab().toImage(), {0, 0}, {0, 0, 40, 30});
    // An exposed part in the middle is painted from the same place of the bitmap, down to a
    // single pixel.
    ExpectShows(image.grab(QRect(13, 7, 9, 11)).toImage(), {13, 7}, {13, 7, 9, 11});
    ExpectShows(image.grab(QRect(21, 4, 1, 1)).toImage(), {21, 4}, {21, 4, 1, 1});
}

// Rows far below what one pixmap may hold are painted from the bitmap as they are exposed.
TEST(Image32, PaintsTheExposedRowsOfATallSheet)
{
    constexpr int Height = 40000;
    TImage32 image;
    image.OwnBitmap().SetSize(320, Height);
    Fill(image.OwnBitmap(), Height - 20);
    image.Changed();
    ASSERT_EQ(image.size(), QSize(320, Height));
    ExpectShows(image.grab(QRect(0, Height - 20, 320, 20)).toImage(), {0, Height - 20}, {0, Height - 20, 320, 20});
}

TEST(Image32, TakesTheBitmapSizeOnlyWhenBothSidesAreAboveZero)
{
    struct Case {
        QSize bitmap;
        QSize shown;
    };
    const Case cases[] = {{{320, 0}, {320, 448}}, {{0, 50}, {320, 448}}, {{0, 0}, {320, 448}}, {{10, 20}, {10, 20}}};
    for (const Case& c : cases) {
        TImage32 image;
        image.resize(320, 448);
        image.OwnBitmap().SetSize(c.bitmap.width(), c.bitmap.height());
        image.Changed();
        EXPECT_EQ(image.size(), c.shown) << c.bitmap.width() << "x" << c.bitmap.height();
        image.grab(); // painting a bitmap smaller than the control, or empty, is fine
    }
}

// At every factor each bitmap pixel becomes factor × factor pixels, nearest neighbour,
// whatever part is exposed: the whole control, or a part starting and ending inside a pixel.
TEST(Image32, AScaledPaintIsNearestNeighbourScalingAtEveryFactor)
{
    for (int scale = 1; scale <= 8; ++scale) {
        TImage32 image;
        image.OwnBitmap().SetSize(40, 30);
        Fill(image.OwnBitmap());
        image.SetScale(scale);
        image.Changed();
        ASSERT_EQ(image.size(), QSize(40 * scale, 30 * scale));
        for (const QRect& part : {QRect(0, 0, 40 * scale, 30 * scale), QRect(scale / 2 + 1, 3 * scale - 1, 17, 13)}) {
            const QImage picture = image.grab(part).toImage();
            for (int y = part.top(); y <= part.bottom(); y += 3)
                for (int x = part.left(); x <= part.right(); x += 2) {
                    const uint32_t c = PatternAt(x / scale, y / scale);
                    ASSERT_EQ(picture.pixel(x - part.left(), y - part.top()),
                              qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF))
                        << "scale " << scale << " at " << x << "," << y;
                }
        }
    }
}

} // namespace
