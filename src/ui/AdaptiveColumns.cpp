#include "AdaptiveColumns.h"

#include <algorithm>
#include <cmath>

int AdaptiveColumns::countFor(double available, double minimum, double spacing)
{
    if (!(available > 0) || !(minimum > 0))
        return 1;
    // n columns fit when n * minimum + (n - 1) * spacing <= available.
    const double fitting = std::floor((available + spacing) / (minimum + spacing));
    return std::max(1, int(fitting));
}

double AdaptiveColumns::widthFor(double available, double minimum, double maximum, double spacing)
{
    const int n = countFor(available, minimum, spacing);
    const double share = (std::max(0.0, available) - (n - 1) * spacing) / n;
    return std::clamp(share, minimum, std::max(minimum, maximum));
}
