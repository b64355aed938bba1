#include "ViewOptions.h"

#include "platform/TRegistry.h"

#include <algorithm>

namespace Zoom {

int Clamped(int zoom)
{
    return std::clamp(zoom, Min, Max);
}

int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent)
{
    for (int zoom = Max; zoom > Min; --zoom) {
        const bool bar = static_cast<long long>(sheetHeight) * zoom > frameHeight;
        if (sheetWidth * zoom <= frameWidth - (bar ? barExtent : 0))
            return zoom;
    }
    return Min;
}

int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom)
{
    const int centred = frameWidth / 2 - imageWidth / 2;
    if (zoom <= 1)
        return centred;
    return std::max(0, std::min(centred, viewportWidth - imageWidth));
}

} // namespace Zoom

namespace {

const QString ZoomName = QStringLiteral("View/Zoom");
const QString GridName = QStringLiteral("View/Grid");
const QString NumbersName = QStringLiteral("View/TileNumbers");
const QString PaletteName = QStringLiteral("View/Palette");

int32_t ReadOr(const TRegistry& registry, const QString& name, int32_t fallback)
{
    if (!registry.ValueExists(name))
        return fallback;
    try {
        return registry.ReadInteger(name);
    } catch (const ERegistryException&) {
        return fallback; // a view preference edited into junk is not worth a message
    }
}

} // namespace

TViewSettings TViewSettings::Read(const TRegistry& registry)
{
    TViewSettings settings;
    settings.Zoom = Zoom::Clamped(ReadOr(registry, ZoomName, settings.Zoom));
    settings.Grid = ReadOr(registry, GridName, settings.Grid) != 0;
    settings.TileNumbers = ReadOr(registry, NumbersName, settings.TileNumbers) != 0;
    settings.Palette = ReadOr(registry, PaletteName, settings.Palette) != 0;
    return settings;
}

void TViewSettings::Write(TRegistry& registry) const
{
    registry.WriteInteger(ZoomName, Zoom);
    registry.WriteInteger(GridName, Grid);
    registry.WriteInteger(NumbersName, TileNumbers);
    registry.WriteInteger(PaletteName, Palette);
}

QVariantMap TViewSettings::Values() const
{
    return {{QStringLiteral("Zoom"), QString::number(Zoom)},
            {QStringLiteral("Grid"), QString::number(int(Grid))},
            {QStringLiteral("TileNumbers"), QString::number(int(TileNumbers))},
            {QStringLiteral("Palette"), QString::number(int(Palette))}};
}
