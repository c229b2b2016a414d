/*
 * Wraps lcms2 for colour spaces. readIccProfile opens profile bytes and maps their data colour
 * space to a model and component count. The make functions build profiles from a white point,
 * gamma curves and primaries and serialise them through save. labToSRGB converts 8-bit Lab
 * fractions to sRGB bytes through a transform. lcms2 handles sit in unique_ptrs with deleters, so
 * early returns close them.
 */
#include "platform/image/IccProfiles_p.h"

#include "platform/image/ImageLog_p.h"

#include <lcms2.h>

#include <algorithm>
#include <vector>

#include <limits>

namespace platform::image {

namespace {

// Larger profiles exist (device links with big tables) but are no image's.
constexpr qsizetype kMaxProfileBytes = 64 * 1024 * 1024;

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFreer>;

// Two passes: the first call, with a null buffer, only reports the size, and the second fills the
// buffer; the result is cut to the size the second call reports. A null profile, from a failed
// create call, gives empty bytes.
QByteArray save(const Profile& profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return {};
    bytes.truncate(qsizetype(size));
    return bytes;
}

// Only the chromaticity survives, with luminance set to 1: a white of (0.9505, 1.0, 1.089) sums to
// 3.0395, giving x ≈ 0.3127 and y ≈ 0.3290.
cmsCIExyY chromaticity(double x, double y, double z)
{
    const cmsCIEXYZ xyz{x, y, z};
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, &xyz);
    xyY.Y = 1.0;
    return xyY;
}

} // namespace

std::optional<IccProfileFacts> readIccProfile(const QByteArray& bytes)
{
    // Bounding the size before parsing also keeps the cast to cmsUInt32Number from truncating.
    if (bytes.isEmpty() || bytes.size() > kMaxProfileBytes)
        return std::nullopt;
    const Profile profile(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
    if (!profile) {
        qCDebug(lcImage) << "ICC profile not readable," << bytes.size() << "bytes";
        return std::nullopt;
    }
    // The component count is fixed per data space, not read from the profile.
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigGrayData:
        return IccProfileFacts{ColorModel::Gray, 1};
    case cmsSigRgbData:
        return IccProfileFacts{ColorModel::RGB, 3};
    case cmsSigCmykData:
        return IccProfileFacts{ColorModel::CMYK, 4};
    case cmsSigLabData:
        return IccProfileFacts{ColorModel::Lab, 3};
    default:
        qCDebug(lcImage) << "ICC profile of an unsupported colour space refused";
        return std::nullopt;
    }
}

QByteArray makeGrayProfile(const std::array<double, 3>& whitePoint, double gamma)
{
    const cmsCIExyY white = chromaticity(whitePoint[0], whitePoint[1], whitePoint[2]);
    // The curve is freed only when the function returns, after the profile has been built and
    // saved from it.
    const Curve curve(cmsBuildGamma(nullptr, gamma));
    if (!curve)
        return {};
    return save(Profile(cmsCreateGrayProfile(&white, curve.get())));
}

QByteArray makeRgbProfile(const std::array<double, 3>& whitePoint, const std::array<double, 3>& gamma,
                          const std::array<double, 9>& matrix)
{
    // The matrix's rows are the XYZ of the red, green and blue primaries.
    const cmsCIExyY white = chromaticity(whitePoint[0], whitePoint[1], whitePoint[2]);
    // Each row of three becomes the xy of one primary, in red, green, blue order.
    const cmsCIExyYTRIPLE primaries{chromaticity(matrix[0], matrix[1], matrix[2]),
                                    chromaticity(matrix[3], matrix[4], matrix[5]),
                                    chromaticity(matrix[6], matrix[7], matrix[8])};
    const Curve red(cmsBuildGamma(nullptr, gamma[0]));
    const Curve green(cmsBuildGamma(nullptr, gamma[1]));
    const Curve blue(cmsBuildGamma(nullptr, gamma[2]));
    if (!red || !green || !blue)
        return {};
    cmsToneCurve* curves[3] = {red.get(), green.get(), blue.get()};
    return save(Profile(cmsCreateRGBProfile(&white, &primaries, curves)));
}

QByteArray makeLabProfile(const std::array<double, 3>& whitePoint)
{
    const cmsCIExyY white = chromaticity(whitePoint[0], whitePoint[1], whitePoint[2]);
    return save(Profile(cmsCreateLab4Profile(&white)));
}

QByteArray labToSRGB(const QByteArray& profileBytes, const std::vector<double>& ranges, const QByteArray& samples)
{
    // Six ranges are needed, a minimum and maximum for each of L*, a* and b*, and the samples must
    // be whole pixels.
    if (ranges.size() < 6 || samples.size() % 3 != 0)
        return {};
    const Profile lab(cmsOpenProfileFromMem(profileBytes.constData(), cmsUInt32Number(profileBytes.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!lab || !srgb || cmsGetColorSpace(lab.get()) != cmsSigLabData)
        return {};
    // The input is doubles in Lab units and the output 8-bit RGB; cmsFLAGS_NOCACHE turns off
    // lcms2's cache of the last colour.
    cmsHTRANSFORM transform = cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (!transform)
        return {};
    // A row's worth at a time: each sample is its fraction of the range.
    constexpr qsizetype kChunk = 4096;
    QByteArray rgb(samples.size(), Qt::Uninitialized);
    // Sized for a full chunk; the last chunk uses only count pixels of it.
    std::vector<double> values(std::size_t(kChunk) * 3);
    const auto* in = reinterpret_cast<const unsigned char*>(samples.constData());
    const qsizetype pixels = samples.size() / 3;
    for (qsizetype first = 0; first < pixels; first += kChunk) {
        const qsizetype count = std::min(kChunk, pixels - first);
        for (qsizetype i = 0; i < count * 3; ++i) {
            const std::size_t c = std::size_t(i % 3);
            // Each byte maps linearly onto its component's range: with a* from -128 to 127, byte 0
            // gives -128 and 255 gives 127; with L* from 0 to 100, byte 128 gives about 50.2.
            values[std::size_t(i)] = ranges[2 * c] + in[first * 3 + i] / 255.0 * (ranges[2 * c + 1] - ranges[2 * c]);
        }
        // The output goes to the same pixel offset the input chunk started at.
        cmsDoTransform(transform, values.data(), rgb.data() + first * 3, cmsUInt32Number(count));
    }
    cmsDeleteTransform(transform);
    return rgb;
}

} // namespace platform::image
