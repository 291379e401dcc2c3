#pragma once
// What the program can tell of the desktop session it runs in.

// True when the toolkit has somewhere to show windows: DISPLAY or
// WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform of its own
// (offscreen, say).
bool KFX_HasDisplay();
