/*
 * Carries the view settings to and from their stored form by way of ViewStore::TView, whose
 * ToStore supplies the value names.
 */
#include "ViewOptions.h"

#include "SettingsStore.h"
#include "core/ViewStore.h"

TViewSettings TViewSettings::Read(const TRegistry& registry)
{
    const ViewStore::TView view = ViewStore::Read(SettingsReader(registry, QString::fromUtf8(Group)));
    // Filled by position: reordering Zoom, Grid, TileNumbers and Palette in the struct would
    // silently swap the flags.
    TViewSettings settings{view.Level.Factor, view.Grid, view.TileNumbers, view.Palette};
    settings.Reduce = view.Level.Divisor;
    settings.PartialRow = view.PartialRow;
    settings.Columns = view.Columns;
    return settings;
}

QVariantMap TViewSettings::Values() const
{
    ViewStore::TView view;
    // Zoom and Reduce go through Zoom::FromStored together, not as raw fields.
    view.Level = Level();
    view.Grid = Grid;
    view.TileNumbers = TileNumbers;
    view.Palette = Palette;
    view.PartialRow = PartialRow;
    view.Columns = Columns;
    QVariantMap values;
    for (const auto& [name, value] : ViewStore::ToStore(view))
        values.insert(QString::fromUtf8(name), QString::number(value));
    return values;
}
