#pragma once

// The image control that shows a TBitmap32: it paints the bitmap 1:1 from its top-left
// corner, nearest-neighbour, and only the part a paint event exposes, so a sheet of any
// height costs no more to show than the rows on screen.

#include "platform/TBitmap32.h"

#include <QWidget>

class TImage32 : public QWidget {
    Q_OBJECT

public:
    explicit TImage32(QWidget* parent = nullptr);

    TBitmap32& Bitmap() { return FBitmap; }
    const TBitmap32& Bitmap() const { return FBitmap; }

    // Call after every change of the bitmap: the control takes the bitmap's size when both
    // of its sides are above 0 (it keeps its own size otherwise) and repaints.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBitmap32 FBitmap;
};
