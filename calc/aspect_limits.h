#pragma once
// What the orb dialog takes, and so what an orb file may hold: an orb from 0
// to 30 degrees, a point weight from 0 to 600 % (the factor 6). The free
// point aspect's orb is typed without a limit; half the circle already takes
// in every pair.
inline constexpr double kMaxAspectOrb = 30;
inline constexpr double kMaxPointWeight = 6;
inline constexpr double kMaxFreeAspectOrb = 180;
