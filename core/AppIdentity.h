#pragma once

// What names the viewer to the user and to a second start of itself, on every edition.

// The application's title: the window's title for its whole life, the caption of its
// message boxes, and half of what a second start finds the window by.
inline constexpr char ApplicationTitle[] = "Tarnix TileSet Viewer";
// The window's class name, the other half.
inline constexpr char WindowClassName[] = "TForm58";
// The key of the user's settings: the window placement, and the view in a group of its own.
inline constexpr char SettingsKey[] = "Software\\Orlundsoft\\TarnixTileSetViewer\\";
// The per-user mutex that only the first start owns.
inline constexpr char InstanceMutexName[] = "TarnixTileSetViewver";

// The desktop entry's name without ".desktop" (the Wayland app id).
inline constexpr char DesktopFileName[] = "com.orlundsoft.TarnixTileSetViewer";
