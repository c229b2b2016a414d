#pragma once
// What the colour components of image data mean. Bitmaps hold gray, RGB or
// CMYK pixels (an alpha sample, when there is one, comes besides: see
// Bitmap::Alpha); colour spaces also describe CIE Lab and indexed data.
namespace platform::image {

enum class ColorModel { Gray, RGB, CMYK, Lab, Indexed };

// Colour components of one pixel of the model: 1, 3, 4, 3, 1 (an index).
constexpr int componentsOf(ColorModel model)
{
    switch (model) {
    case ColorModel::Gray:
    case ColorModel::Indexed:
        return 1;
    case ColorModel::CMYK:
        return 4;
    case ColorModel::RGB:
    case ColorModel::Lab:
        return 3;
    }
    return 3;
}

} // namespace platform::image
