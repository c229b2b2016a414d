/*
 * Builds colour spaces: shared device spaces, spaces read from an ICC profile, calibrated gray,
 * RGB and Lab spaces whose profile is made from their parameters, and indexed spaces over a base.
 * Each factory checks its input and answers null rather than a half-built space. Every space
 * starts with a 0..1 range per component, and the ICC, Lab and indexed factories then overwrite
 * those ranges.
 */
#include "platform/image/ColorSpace.h"

#include "platform/image/IccProfiles_p.h"

#include <algorithm>
#include <cmath>

namespace platform::image {

namespace {

// Determinants this close to zero leave no usable primaries.
constexpr double kSingularDeterminant = 1e-9;

bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool validWhitePoint(const std::array<double, 3>& w)
{
    return finite({w[0], w[1], w[2]}) && w[0] > 0 && w[1] > 0 && w[2] > 0;
}

bool validBlackPoint(const std::array<double, 3>& b) { return finite({b[0], b[1], b[2]}); }

bool validGamma(double gamma) { return std::isfinite(gamma) && gamma > 0; }

bool usableMatrix(const std::array<double, 9>& m)
{
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); }))
        return false;
    // The determinant is expanded along the first row; a near-zero value means the matrix cannot
    // be inverted into usable primaries.
    const double determinant
        = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (std::fabs(determinant) < kSingularDeterminant)
        return false;
    // Each primary needs a chromaticity: X + Y + Z must not vanish.
    for (int row = 0; row < 3; ++row)
        if (std::fabs(m[3 * row] + m[3 * row + 1] + m[3 * row + 2]) < kSingularDeterminant)
            return false;
    return true;
}

// The ranges are laid out as min, max pairs, one pair per component: 3 components give
// {0,1,0,1,0,1}.
std::vector<double> unitRanges(int components)
{
    std::vector<double> ranges;
    for (int i = 0; i < components; ++i) {
        ranges.push_back(0);
        ranges.push_back(1);
    }
    return ranges;
}

} // namespace

ColorSpace::ColorSpace(ColorModel model, int components)
    : m_model(model), m_components(components), m_ranges(unitRanges(components))
{
}

ColorSpaceRef ColorSpace::deviceGray()
{
    // The function-local static is built once, so every call returns the same shared space.
    static const ColorSpaceRef space(new ColorSpace(ColorModel::Gray, 1));
    return space;
}

ColorSpaceRef ColorSpace::deviceRGB()
{
    static const ColorSpaceRef space(new ColorSpace(ColorModel::RGB, 3));
    return space;
}

ColorSpaceRef ColorSpace::deviceCMYK()
{
    static const ColorSpaceRef space(new ColorSpace(ColorModel::CMYK, 4));
    return space;
}

ColorSpaceRef ColorSpace::iccBased(int components, const std::vector<double>& ranges, const QByteArray& profile)
{
    const std::optional<IccProfileFacts> facts = readIccProfile(profile);
    // The profile must parse, and its component count must match the one asked for; a 3-component
    // profile offered for 4 components gives null.
    if (!facts || facts->components != components)
        return nullptr;
    std::shared_ptr<ColorSpace> space(new ColorSpace(facts->model, components));
    space->m_profile = profile;
    // Ranges are copied up to the shorter of the two lists: missing entries keep 0..1, and extra
    // entries are dropped. For example, {0,255} given for RGB sets only the first component.
    for (std::size_t i = 0; i < space->m_ranges.size() && i < ranges.size(); ++i)
        space->m_ranges[i] = ranges[i];
    return space;
}

ColorSpaceRef ColorSpace::withICCProfile(const QByteArray& profile)
{
    const std::optional<IccProfileFacts> facts = readIccProfile(profile);
    if (!facts)
        return nullptr;
    // This passes the profile's own count, so the count check in iccBased always passes, and the
    // ranges stay 0..1.
    return iccBased(facts->components, {}, profile);
}

ColorSpaceRef ColorSpace::calibratedGray(const std::array<double, 3>& whitePoint,
                                         const std::array<double, 3>& blackPoint, double gamma)
{
    // The white point must be positive in X, Y and Z; the black point and gamma are only checked
    // to be finite, with gamma also positive.
    if (!validWhitePoint(whitePoint) || !validBlackPoint(blackPoint) || !validGamma(gamma))
        return nullptr;
    std::shared_ptr<ColorSpace> space(new ColorSpace(ColorModel::Gray, 1));
    space->m_profile = makeGrayProfile(whitePoint, gamma);
    // An empty made profile means it could not be built, so the space is refused.
    if (space->m_profile.isEmpty())
        return nullptr;
    space->m_whitePoint = whitePoint;
    space->m_blackPoint = blackPoint;
    return space;
}

ColorSpaceRef ColorSpace::calibratedRGB(const std::array<double, 3>& whitePoint,
                                        const std::array<double, 3>& blackPoint, const std::array<double, 3>& gamma,
                                        const std::array<double, 9>& matrix)
{
    // Each channel's gamma is checked separately, and the matrix must pass usableMatrix.
    if (!validWhitePoint(whitePoint) || !validBlackPoint(blackPoint) || !validGamma(gamma[0]) || !validGamma(gamma[1])
        || !validGamma(gamma[2]) || !usableMatrix(matrix))
        return nullptr;
    std::shared_ptr<ColorSpace> space(new ColorSpace(ColorModel::RGB, 3));
    space->m_profile = makeRgbProfile(whitePoint, gamma, matrix);
    if (space->m_profile.isEmpty())
        return nullptr;
    space->m_whitePoint = whitePoint;
    space->m_blackPoint = blackPoint;
    return space;
}

ColorSpaceRef ColorSpace::lab(const std::array<double, 3>& whitePoint, const std::array<double, 3>& blackPoint,
                              const std::array<double, 4>& range)
{
    if (!validWhitePoint(whitePoint) || !validBlackPoint(blackPoint)
        || !finite({range[0], range[1], range[2], range[3]}))
        return nullptr;
    std::shared_ptr<ColorSpace> space(new ColorSpace(ColorModel::Lab, 3));
    space->m_profile = makeLabProfile(whitePoint);
    if (space->m_profile.isEmpty())
        return nullptr;
    space->m_whitePoint = whitePoint;
    space->m_blackPoint = blackPoint;
    // L* always runs from 0 to 100.
    space->m_ranges = {0, 100, range[0], range[1], range[2], range[3]};
    return space;
}

ColorSpaceRef ColorSpace::indexed(const ColorSpaceRef& base, int highestIndex, const QByteArray& table)
{
    if (!base || base->model() == ColorModel::Indexed)
        return nullptr;
    std::shared_ptr<ColorSpace> space(new ColorSpace(ColorModel::Indexed, 1));
    space->m_base = base;
    // A negative highestIndex becomes 0, which still leaves one table entry.
    space->m_highestIndex = std::clamp(highestIndex, 0, kMaxIndex);
    space->m_ranges = {0, double(space->m_highestIndex)};
    // The table holds (highestIndex + 1) entries of the base's component count: with highest index
    // 255 over RGB, that is 768 bytes. A longer table is cut to that size, and a shorter one is
    // padded with zero bytes.
    const qsizetype tableBytes = qsizetype(space->m_highestIndex + 1) * base->componentCount();
    space->m_table = table.left(tableBytes);
    if (space->m_table.size() < tableBytes)
        space->m_table.append(tableBytes - space->m_table.size(), '\0');
    return space;
}

QByteArray ColorSpace::labSamplesToRGB(const QByteArray& samples) const
{
    // Only Lab spaces convert; any other model answers empty data.
    if (m_model != ColorModel::Lab)
        return {};
    return labToSRGB(m_profile, m_ranges, samples);
}

} // namespace platform::image
