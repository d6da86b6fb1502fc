#pragma once
// Pi as the tests write their expected angles, to a float's precision.

inline constexpr float PI = 3.1415927f;
