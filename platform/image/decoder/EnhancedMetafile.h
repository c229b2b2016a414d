#pragma once
// Enhanced metafiles (EMF), which Windows programs keep charts, equations and
// the previews of embedded objects in: turned into SVG by libemf2svg for Qt's
// SVG reader to draw, at the size of the frame the metafile gives.
#include <QByteArray>

namespace platform::image {

// Whether bytes start as an enhanced metafile does.
bool isEnhancedMetafile(const QByteArray& bytes);

// The metafile as an SVG document maxSide pixels at most on a side; empty
// when it is no metafile or the library cannot read it.
QByteArray enhancedMetafileSvg(const QByteArray& bytes, int maxSide);

} // namespace platform::image
