#pragma once
// Private to platform/image: the logging category of the area, quiet by
// default (QT_LOGGING_RULES="scribora.platform.image=true" shows it). It says
// why a picture was refused or left out, for whoever debugs; users are told
// nothing here.
#include <QLoggingCategory>

namespace platform::image {

Q_DECLARE_LOGGING_CATEGORY(lcImage)

// Has the categories of Qt's image readers (qt.gui.imageio, ...: a damaged
// JPEG's "Corrupt JPEG data") shown or hidden as the area's own is, so that
// the logging rules of the area govern what the readers it runs say. Once a
// process is enough; later calls do nothing.
void governQtImageReaderLogging();

} // namespace platform::image
